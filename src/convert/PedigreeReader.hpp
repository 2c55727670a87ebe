// The PLINK pedigree file: per individual its phenotype, turned into the trait text of the data
// file, and its genotypes, with the allele counts of every marker over the kept individuals.
#pragma once

#include <string>
#include <vector>

#include "app/RunSettings.hpp"
#include "convert/AlleleObject.hpp"
#include "convert/GenotypeObject.hpp"

namespace zovek {

/// When the lines hold more genotypes than the map file has markers, only as many genotypes of
/// every line as the map has markers are stored and counted into allele lists: the count check
/// refuses such a file.
struct PedigreeTable {
    std::vector<std::string> diagnostic_vect;              ///< trait text per kept individual
    std::vector<std::vector<GenotypeObject>> snp_matrix;   ///< genotypes per kept individual
    std::vector<std::vector<AlleleObject>> allele_matrix;  ///< alleles per marker, first met first
    std::size_t genotypeAmount = 0;    ///< genotype pairs on the line of the first kept individual
    std::size_t individualAmount = 0;  ///< individuals of the file, dropped included

    /// Markers of the pedigree file: the genotype pairs of the first kept individual.
    std::size_t markerAmount() const { return genotypeAmount; }
};

/// Reads `pedFile` for `BINARY` or `CONTINUOUS` data. Individuals whose phenotype is missing
/// (see isMissingPhenotype) are dropped. Of every line at most `mapMarkerAmount` genotypes are
/// stored, so that a line far longer than the map file costs no memory; the others are only
/// checked and counted. Throws ZovekError on an improper binary phenotype, naming its line and
/// individual, and on a malformed line: fewer than six fields, an allele field longer than one
/// character, an odd number of allele fields, or another number of genotypes than the first
/// kept individual.
PedigreeTable readPedigreeFile(const std::string& pedFile, DataTypeOption dataTypeOption,
                               std::size_t mapMarkerAmount);

}  // namespace zovek
