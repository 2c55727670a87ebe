// Candidate counts and numbering of the pair enumeration, the cutting of candidate numbers into
// ranges, and the lowering of the result size.
#include "procedures/CandidateEnumeration.hpp"

#include <algorithm>

#include "app/RunSettings.hpp"

namespace zovek {

// Gives each pair a number computed from the marker counts, so a range of numbers can be visited
// without walking the pairs before it. The constructor fixes the rows and columns used with a
// filter, while unfiltered pairs need only the triangular arithmetic of rowStart and its inverse
// firstMarkerOf.
std::vector<CandidateRange> splitCandidates(std::uint64_t begin, std::uint64_t end,
                                            std::uint64_t size) {
    std::vector<CandidateRange> ranges;
    // A size of 0 counts as 1, since a zero step would never end the loop.
    const std::uint64_t step = std::max<std::uint64_t>(size, 1);
    // The step is cut to what remains, so first cannot overflow past end: 0 to 5000 by 2048 gives
    // ranges starting at 0, 2048 and 4096, the last one holding 904.
    for (std::uint64_t first = begin; first < end; first += std::min(step, end - first)) {
        ranges.push_back({first, first + std::min(step, end - first)});
    }
    return ranges;
}

CandidateEnumeration<MarkerPair>::CandidateEnumeration(std::size_t filterBucketAmount,
                                                       FilterRepeats repeats) {
    if (!settings.filterParam) return;
    filter_hash.emplace(tables.snp_filter_vect, filterBucketAmount);
    for (const std::uint64_t i : tables.snp_filter_vect) {
        if (repeats == FilterRepeats::Dropped &&
            std::find(listed_.begin(), listed_.end(), i) != listed_.end()) {
            continue;
        }
        listed_.push_back(i);
    }
    const std::uint64_t n = tables.snp_matrix.size();
    for (std::uint64_t j = 0; j < n; ++j) {
        if (!filter_hash->isInHashTable(j)) outside_.push_back(j);
    }
}

std::uint64_t CandidateEnumeration<MarkerPair>::count() const {
    const std::uint64_t n = tables.snp_matrix.size();
    if (!filter_hash) return n < 2 ? 0 : n * (n - 1) / 2;
    return listed_.size() * outside_.size();
}

std::uint64_t CandidateEnumeration<MarkerPair>::firstMarkerOf(std::uint64_t x) const {
    // The largest i whose first pair is numbered x or lower; rowStart grows with i.
    std::uint64_t low = 0;
    // Needs at least one marker, or the subtraction wraps. With 4 markers the rows start at 0, 3,
    // 5 and 6, so x = 4 narrows to marker 1, and forRange derives the pair (1, 3).
    std::uint64_t high = tables.snp_matrix.size() - 1;
    while (high - low > 1) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (rowStart(middle) <= x) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return rowStart(high) <= x ? high : low;
}

std::uint16_t lowerResultSize(std::uint64_t candidateAmount) {
    const double combination_amount = static_cast<double>(candidateAmount);
    if (combination_amount < settings.resultSizeParam) {
        // Changes the shared settings, so later readers see the lowered size too; no candidates at
        // all make it 0.
        settings.resultSizeParam = static_cast<std::uint16_t>(candidateAmount);
    }
    return settings.resultSizeParam;
}

}  // namespace zovek
