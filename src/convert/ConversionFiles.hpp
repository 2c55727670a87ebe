// The two files a conversion writes: the data file in the program's own input format and the
// translation file that tells which pair of alleles each genotype code stands for.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "convert/GenotypeObject.hpp"
#include "convert/PedigreeReader.hpp"

namespace zovek {

/// Per marker, one line per genotype code: the name padded to 21 characters (at least one
/// space), the two alleles, four spaces and the code; then a line of 30 dashes.
void writeTraductionFile(std::ostream& out, const std::vector<std::string>& snp_names,
                         const std::vector<std::vector<GenotypeObject>>& traduct_matrix);

/// The header "D " with every marker name followed by a space, then per kept individual its
/// trait text and its genotype codes, each followed by a space.
void writeDataFile(std::ostream& out, const std::vector<std::string>& snp_names,
                   const PedigreeTable& table,
                   const std::vector<std::vector<GenotypeObject>>& traduct_matrix);

}  // namespace zovek
