// The summary a finished conversion writes on standard error: the individuals read, kept and
// dropped for a missing phenotype, the cases and controls of binary data, and the markers, with
// those on chromosomes other than 1 to 22, which the data file codes like autosomal markers.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/RunSettings.hpp"

namespace zovek {

/// The chromosome column of a map or bim file.
struct ChromosomeTally {
    std::size_t markerAmount = 0;
    /// The chromosomes other than 1 to 22 as written, in the order first met, each with its
    /// markers.
    std::vector<std::pair<std::string, std::size_t>> other_vect;
};

/// Tallies the first field of every marker line of `markerFile`, a PLINK file of the given kind
/// ("map" or "bim") that the conversion has read already. Chromosomes 1 to 22 may be written
/// with a "chr" prefix in any case.
ChromosomeTally tallyChromosomes(const std::string& markerFile, const std::string& kind);

/// Writes the summary lines, each starting "zovek: ", of a conversion that read
/// `individualAmount` individuals and kept those of `diagnostic_vect`, their trait texts:
///   zovek: 8 individuals read, 5 kept, 3 dropped for a missing phenotype
///   zovek: 2 cases, 3 controls                                      (binary data only)
///   zovek: 6 markers, of which 2 on chromosomes other than 1-22 (X: 1, MT: 1), coded like
///   autosomal markers                                                (one line)
/// The second half of the marker line is left out when every marker lies on 1 to 22; at most
/// six chromosomes are listed, then how many more there are.
void writeConversionSummary(std::ostream& out, std::size_t individualAmount,
                            const std::vector<std::string>& diagnostic_vect,
                            DataTypeOption dataTypeOption, const ChromosomeTally& chromosomes);

}  // namespace zovek
