// The marker file (.bim) of a PLINK binary fileset: one marker per line, in the order of the
// markers in the bed file, with its chromosome, its name and its two alleles.
#pragma once

#include <string>
#include <vector>

namespace zovek {

/// The chromosomes on which PLINK counts alleles by sex: X, where males carry one copy, and Y,
/// carried by males only. Every other chromosome counts two copies per individual.
enum class ChromosomeKind { Other, X, Y };

/// A bim line: `allele1` from column 5, the allele a homozygous "00" of the bed file carries
/// twice, and `allele2` from column 6, carried twice by "11".
struct BimMarker {
    ChromosomeKind chromosome;
    char allele1;
    char allele2;
};

struct BimTable {
    std::vector<std::string> snp_names;      ///< marker names (column 2), in file order
    std::vector<BimMarker> bim_marker_vect;  ///< chromosome and alleles per marker
};

/// Reads `bimFile`: chromosome, name, genetic distance, position and the two alleles. Throws
/// ZovekError on a line of another number of fields than six and on an allele longer than one
/// character, which the data file's single-character genotypes cannot hold.
BimTable readBimFile(const std::string& bimFile);

}  // namespace zovek
