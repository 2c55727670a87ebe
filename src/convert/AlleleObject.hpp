// One allele of one marker with the number of times it was seen among the non-missing
// genotypes of the kept individuals, and the order that makes the first allele the major one.
#pragma once

#include <cstdint>

namespace zovek {

struct AlleleObject {
    char base;             ///< the allele code as written in the pedigree file
    std::uint64_t amount;  ///< occurrences among the non-missing genotypes
};

/// Decreasing count: `a` comes first when it was seen more often than `b`.
inline bool compareAlleleObjects(const AlleleObject& a, const AlleleObject& b) {
    return a.amount > b.amount;
}

}  // namespace zovek
