// One allele of one marker with the number of times it was seen among the non-missing
// genotypes of the kept individuals.
#pragma once

#include <cstdint>
#include <vector>

namespace zovek {

struct AlleleObject {
    char base;             ///< the allele code as written in the pedigree file
    std::uint64_t amount;  ///< occurrences among the non-missing genotypes
};

/// Adds `amount` occurrences of `base` to a marker's alleles, appending it when first met, so
/// that the list keeps the order of first occurrence.
inline void countAllele(std::vector<AlleleObject>& allele_vect, char base,
                        std::uint64_t amount = 1) {
    for (AlleleObject& allele : allele_vect) {
        if (allele.base == base) {
            allele.amount += amount;
            return;
        }
    }
    allele_vect.push_back({base, amount});
}

}  // namespace zovek
