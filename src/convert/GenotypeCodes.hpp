// Genotype codes of one marker: its alleles ordered by decreasing count (first met first among
// equal counts), then the genotypes (a1,a1), (a1,a2), ..., (a1,an), (a2,a2), ..., (an,an)
// numbered from 0 in that order. With two alleles the code counts the copies of the minor one.
#pragma once

#include <vector>

#include "app/InputTables.hpp"
#include "convert/AlleleObject.hpp"
#include "convert/GenotypeObject.hpp"

namespace zovek {

/// The genotypes of a marker with the alleles `allele_vect`, in code order.
std::vector<GenotypeObject> listGenotypes(std::vector<AlleleObject> allele_vect);

/// The code of `genotype`: its position in `traduct_vect`, in either allele order (C then T
/// matches the listed T, C); -9 for a missing genotype.
GenotypeCode genotypeCode(const std::vector<GenotypeObject>& traduct_vect,
                          const GenotypeObject& genotype);

}  // namespace zovek
