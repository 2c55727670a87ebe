// The family file (.fam) of a PLINK binary fileset: one individual per line, in the order of
// the genotypes in the bed file, with its parents and the phenotype that becomes its trait.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/RunSettings.hpp"

namespace zovek {

/// The individuals of a fam file by their position in it, counted from 0.
struct FamTable {
    std::vector<std::string> family_vect;        ///< family (FID, column 1) per individual
    std::vector<std::string> individual_vect;    ///< individual (IID, column 2) per individual
    std::vector<std::string> diagnostic_vect;    ///< trait text per kept individual
    std::vector<std::size_t> kept_vect;          ///< positions of the kept individuals
    std::vector<std::size_t> dropped_vect;       ///< positions of the dropped individuals
    std::vector<std::size_t> nonfounder_vect;    ///< positions of the individuals with a parent
    std::vector<std::size_t> male_founder_vect;  ///< positions of the founders of sex "1"
    std::size_t individualAmount = 0;            ///< individuals of the fam file, dropped included

    std::size_t keptAmount() const { return kept_vect.size(); }
};

/// Reads `famFile` for `BINARY` or `CONTINUOUS` data: family, individual, father, mother, sex
/// and phenotype. A founder has "0" as father and as mother; sex "1" is male. Individuals whose
/// phenotype is missing (see isMissingPhenotype) are dropped. Throws ZovekError on an improper
/// binary phenotype, naming its line and individual, and on a line of another number of fields
/// than six.
FamTable readFamFile(const std::string& famFile, DataTypeOption dataTypeOption);

}  // namespace zovek
