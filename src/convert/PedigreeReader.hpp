// The PLINK pedigree file: per individual its phenotype, turned into the trait text of the data
// file, and its genotypes, with the allele counts of every marker over the kept individuals.
#pragma once

#include <string>
#include <vector>

#include "app/RunSettings.hpp"
#include "convert/AlleleObject.hpp"
#include "convert/GenotypeObject.hpp"

namespace zovek {

struct PedigreeTable {
    std::vector<std::string> diagnostic_vect;              ///< trait text per kept individual
    std::vector<std::vector<GenotypeObject>> snp_matrix;   ///< genotypes per kept individual
    std::vector<std::vector<AlleleObject>> allele_matrix;  ///< alleles per marker, first met first

    /// Markers of the pedigree file: the genotype pairs of the first kept individual.
    std::size_t markerAmount() const { return allele_matrix.size(); }
};

/// Reads `pedFile` for `BINARY` or `CONTINUOUS` data. Individuals whose phenotype starts with
/// "N" or "n" are dropped. Throws ZovekError on an improper binary phenotype and on a malformed
/// line: fewer than six fields, an allele field longer than one character, an odd number of
/// allele fields, or another number of genotypes than the first kept individual.
PedigreeTable readPedigreeFile(const std::string& pedFile, DataTypeOption dataTypeOption);

}  // namespace zovek
