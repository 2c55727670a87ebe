// Genotype codes of one marker of a bed file, made exactly as the text conversion makes them
// from the pedigree file that PLINK's recoding writes from the same binary fileset.
#pragma once

#include <array>
#include <vector>

#include "app/InputTables.hpp"
#include "convert/BedFileReader.hpp"
#include "convert/BimFileReader.hpp"
#include "convert/FamFileReader.hpp"
#include "convert/GenotypeObject.hpp"

namespace zovek {

struct BedMarkerCoding {
    std::vector<GenotypeObject> traduct_vect;  ///< the marker's genotypes in code order
    std::array<GenotypeCode, 4> code_vect;     ///< code per bed genotype, missing if unseen
};

/// Codes one marker from its genotype per fam individual: the allele order and the codes come
/// from the kept individuals, the way heterozygotes are written from the founders and the
/// marker's chromosome.
BedMarkerCoding codeBedMarker(const BedMarkerGenotypes& genotypes, const FamTable& fam,
                              BimMarker marker);

}  // namespace zovek
