// The AND + popcount step of the binary counting kernels, in one version per instruction set of
// the fast engine; every version counts the same integers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/binary/BinaryTraitBlock.hpp"

namespace zovek {

/// Most masks counted together per subject word.
constexpr std::size_t kMaxMaskKinds = 6;

/// Counts masks of subject words against every lane of a block: `add` the masks of a word
/// (`kinds` of them, the same kinds for every word), then `finish`. Lane counts accumulate in
/// `laneCounts[kind * BinaryTraitBlock::kMaxLanes + lane]` (every lane below the block's lane
/// stride) and, when `maskCounts` is given, the popcounts of the masks themselves in
/// `maskCounts[kind]`; both are added to, not overwritten.
class LaneMaskCounter {
  public:
    LaneMaskCounter(InstructionSet set, const BinaryTraitBlock& block, std::size_t kinds,
                    std::uint64_t* laneCounts, std::uint64_t* maskCounts);
    LaneMaskCounter(const LaneMaskCounter&) = delete;
    LaneMaskCounter& operator=(const LaneMaskCounter&) = delete;

    /// Where to write the `kinds` masks of subject word `word`.
    std::uint64_t* add(std::uint32_t word) {
        if (entries_ == kChunk) flush();
        words_[entries_] = word;
        return masks_ + kinds_ * entries_++;
    }
    void finish() { flush(); }

  private:
    static constexpr std::size_t kChunk = 64;
    void flush();

    InstructionSet set_;
    const BinaryTraitBlock& block_;
    std::size_t kinds_;
    std::uint64_t* laneCounts_;
    std::uint64_t* maskCounts_;
    std::size_t entries_ = 0;
    std::uint32_t words_[kChunk];
    std::uint64_t masks_[kChunk * kMaxMaskKinds];
};

}  // namespace zovek
