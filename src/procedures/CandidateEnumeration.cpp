// Candidate counts of the pair enumeration and the lowering of the result size.
#include "procedures/CandidateEnumeration.hpp"

#include "app/RunSettings.hpp"

namespace zovek {

CandidateEnumeration<MarkerPair>::CandidateEnumeration(std::size_t filterBucketAmount) {
    if (settings.filterParam) filter_hash.emplace(tables.snp_filter_vect, filterBucketAmount);
}

std::uint64_t CandidateEnumeration<MarkerPair>::count() const {
    const std::uint64_t n = tables.snp_matrix.size();
    if (!filter_hash) return n < 2 ? 0 : n * (n - 1) / 2;
    std::uint64_t outside = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (!filter_hash->isInHashTable(j)) ++outside;
    }
    return tables.snp_filter_vect.size() * outside;
}

std::uint16_t lowerResultSize(std::uint64_t candidateAmount) {
    const double combination_amount = static_cast<double>(candidateAmount);
    if (combination_amount < settings.resultSizeParam) {
        settings.resultSizeParam = static_cast<std::uint16_t>(candidateAmount);
    }
    return settings.resultSizeParam;
}

}  // namespace zovek
