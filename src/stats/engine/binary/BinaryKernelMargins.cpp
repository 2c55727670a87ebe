// Counting and per-thread caching of the lane margins of markers. The cache is direct-mapped
// over at most kMaxSlots markers and belongs to one (source, block) at a time.
#include "stats/engine/binary/BinaryKernelMargins.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace zovek {
namespace {

// Counts how many affected subjects of each lane carry code 0, code 1 or a missing genotype at a
// marker, and keeps the result so that pairs sharing a marker need not count it again. laneMargins
// asks the thread's MarginCache, which calls countMargins when the marker's slot holds another
// marker and forgets all slots when the source or block stamp changes. The returned pointers lead
// into the cache itself, so a later call may overwrite what they show.
constexpr std::size_t kStride = BinaryTraitBlock::kMaxLanes;
constexpr std::size_t kMaxSlots = 2048;
// Marks a slot without valid margins: no marker index reaches this value, so a lookup there counts
// anew.
constexpr std::uint64_t kEmptySlot = std::numeric_limits<std::uint64_t>::max();

void countMargins(const BinaryCountingSource& source, const BinaryTraitBlock& block,
                  std::uint64_t marker, MarkerLaneMargins& margins) {
    const PackedGenotypes& genotypes = *source.genotypes;
    // The slot may still hold another marker's margins, and the copies below write only the kinds
    // counted: with dimension 2 and nothing missing, the rows for code 1 and missing stay at these
    // zeros.
    std::fill(&margins.code[0][0], &margins.code[0][0] + 2 * kStride, 0);
    std::fill(margins.missing, margins.missing + kStride, 0);
    // The last code is never counted: the cells are completed from the lane totals.
    const std::size_t codes = genotypes.dimension(marker) - 1u;
    const bool missing = genotypes.missingCount(marker) > 0;
    const std::size_t kinds = codes + (missing ? 1 : 0);
    if (kinds == 0) return;

    std::uint64_t counts[3 * kStride] = {};
    LaneMaskCounter counter(source.set, block, kinds, counts, nullptr);
    const std::uint64_t* const codeBits[2] = {genotypes.codeBits(marker, 0),
                                              genotypes.codeBits(marker, 1)};
    const std::uint64_t* const missingBits = genotypes.missingBits(marker);
    for (std::size_t w = 0; w < genotypes.words(); ++w) {
        std::uint64_t* masks = counter.add(static_cast<std::uint32_t>(w));
        for (std::size_t c = 0; c < codes; ++c) masks[c] = codeBits[c][w];
        if (missing) masks[codes] = missingBits[w];
    }
    // The counter buffers masks, so counts is complete only after this call.
    counter.finish();
    std::copy(counts, counts + codes * kStride, &margins.code[0][0]);
    if (missing) std::copy(counts + codes * kStride, counts + kinds * kStride, margins.missing);
}

class MarginCache {
  public:
    const MarkerLaneMargins* lookup(const BinaryCountingSource& source,
                                    const BinaryTraitBlock& block, std::uint64_t marker) {
        if (source.stamp != sourceStamp_ || block.stamp() != blockStamp_) reset(source, block);
        const std::size_t slot = slotOf(marker);
        if (slotMarker_[slot] != marker) {
            countMargins(source, block, marker, slots_[slot]);
            slotMarker_[slot] = marker;
        }
        return &slots_[slot];
    }

    /// Margins of a marker whose slot is taken by a marker still in use: counted aside.
    const MarkerLaneMargins* aside(const BinaryCountingSource& source,
                                   const BinaryTraitBlock& block, std::uint64_t marker) {
        countMargins(source, block, marker, spare_);
        return &spare_;
    }

    std::size_t slotOf(std::uint64_t marker) const {
        return static_cast<std::size_t>(marker % slots_.size());
    }

  private:
    void reset(const BinaryCountingSource& source, const BinaryTraitBlock& block) {
        const std::size_t slots =
            std::max<std::size_t>(1, std::min(source.genotypes->markers(), kMaxSlots));
        if (slots_.size() != slots) slots_.resize(slots);
        // Old margins stay in slots_, but no slot claims a marker any more, so each is counted
        // again before use.
        slotMarker_.assign(slots, kEmptySlot);
        sourceStamp_ = source.stamp;
        blockStamp_ = block.stamp();
    }

    std::uint64_t sourceStamp_ = 0;
    std::uint64_t blockStamp_ = 0;
    std::vector<std::uint64_t> slotMarker_;
    std::vector<MarkerLaneMargins> slots_;
    MarkerLaneMargins spare_;
};

}  // namespace

std::pair<const MarkerLaneMargins*, const MarkerLaneMargins*> laneMargins(
    const BinaryCountingSource& source, const BinaryTraitBlock& block, std::uint64_t i,
    std::uint64_t j) {
    thread_local MarginCache cache;
    // Has to come before slotOf, since this lookup sizes slots_ for the current source. The lookup
    // of j then sees the same stamps and cannot reset the cache under first.
    const MarkerLaneMargins* first = cache.lookup(source, block, i);
    if (j == i) return {first, first};
    // Looking up j would overwrite the margins that first points to. With 2048 slots, markers 5
    // and 2053 both map to slot 5.
    if (cache.slotOf(j) == cache.slotOf(i)) return {first, cache.aside(source, block, j)};
    return {first, cache.lookup(source, block, j)};
}

}  // namespace zovek
