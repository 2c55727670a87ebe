// Genotype codes of one marker: its alleles ordered by decreasing count (first met first among
// equal counts), then the genotypes (a1,a1), (a1,a2), ..., (a1,an), (a2,a2), ..., (an,an)
// numbered from 0 in that order. With two alleles the code counts the copies of the minor one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "convert/AlleleObject.hpp"
#include "convert/GenotypeObject.hpp"

namespace zovek {

/// The alleles of a marker in code order, given their counts in the order they were first met:
/// the positions of `amounts` by decreasing count, the first met first among equal counts.
std::vector<std::size_t> alleleCodeOrder(const std::vector<std::uint64_t>& amounts);

/// The code of the genotype of the alleles at `rank1` and `rank2` of the code order, in either
/// order, of a marker with `alleles` alleles.
inline GenotypeCode rankedGenotypeCode(std::size_t rank1, std::size_t rank2, std::size_t alleles) {
    const std::size_t low = rank1 < rank2 ? rank1 : rank2;
    const std::size_t high = rank1 < rank2 ? rank2 : rank1;
    // Before (a_low, a_high) come the alleles - k genotypes (a_k, a_k..a_n) of every k below
    // low, then the high - low genotypes (a_low, a_low..a_high-1).
    return static_cast<GenotypeCode>(low * (2 * alleles - low - 1) / 2 + high);
}

/// The genotypes of a marker with the alleles `allele_vect`, in code order.
std::vector<GenotypeObject> listGenotypes(const std::vector<AlleleObject>& allele_vect);

/// The code of `genotype`: its position in `traduct_vect`, in either allele order (C then T
/// matches the listed T, C); -9 for a missing genotype.
GenotypeCode genotypeCode(const std::vector<GenotypeObject>& traduct_vect,
                          const GenotypeObject& genotype);

}  // namespace zovek
