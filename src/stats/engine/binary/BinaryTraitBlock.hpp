// A block of binary trait vectors (the observed trait and permuted copies of it), one per lane,
// laid out for the counting kernels: the affected status of every subject as one bit, the
// words of all lanes for the same 64 subjects side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zovek {

class BinaryTraitBlock {
  public:
    static constexpr std::size_t kMaxLanes = 64;
    /// Lanes counted together by the vector code; the lane stride is a multiple of it.
    static constexpr std::size_t kLaneGroup = 8;

    /// A block of `lanes` (1 .. kMaxLanes) trait vectors of `subjects` subjects, all unaffected.
    BinaryTraitBlock(std::size_t subjects, std::size_t lanes);

    std::size_t lanes() const { return lanes_; }
    std::size_t subjects() const { return subjects_; }
    std::size_t words() const { return words_; }
    /// `lanes()` rounded up to whole lane groups; the lanes beyond `lanes()` stay all zero.
    std::size_t laneStride() const { return laneStride_; }

    /// Copies one trait vector (in subject order, as the statistic would receive it) into
    /// `lane`: status 1 is affected, every other status unaffected.
    void setLane(std::size_t lane, const std::vector<std::uint16_t>& trait);

    /// The `laneStride()` words of subjects 64 × word .. 64 × word + 63, one per lane.
    const std::uint64_t* laneWords(std::size_t word) const {
        return bits_.data() + word * laneStride_;
    }
    /// Affected subjects of `lane` (`laneStride()` entries, zero beyond `lanes()`).
    const std::uint64_t* affectedCounts() const { return affectedCounts_.data(); }

    /// Changes whenever a lane changes and differs between blocks, so that results derived
    /// from the block's contents can be recognised as still valid.
    std::uint64_t stamp() const { return stamp_; }

  private:
    std::size_t subjects_;
    std::size_t lanes_;
    std::size_t words_;
    std::size_t laneStride_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint64_t> affectedCounts_;
    std::uint64_t stamp_;
};

/// A value never handed out before in this process (block and kernel identities).
std::uint64_t newBinaryKernelStamp();

}  // namespace zovek
