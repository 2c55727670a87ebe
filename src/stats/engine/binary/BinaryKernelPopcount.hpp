// The AND + popcount step of the binary counting kernels, and the addition of single subjects
// to lane counts for sparse masks, in one version per instruction set of the fast engine; every
// version counts the same integers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/binary/BinaryTraitBlock.hpp"

namespace zovek {

/// Most masks counted together per subject word.
constexpr std::size_t kMaxMaskKinds = 6;

/// Whether a counter's lane counts add to what the caller's rows hold or replace it.
enum class LaneCountRows { AddedTo, Overwritten };

/// Counts masks of subject words against every lane of a block: `add` the masks of a word
/// (`kinds` of them, the same kinds for every word), then `finish`. Lane counts accumulate in
/// `laneCounts[kind * BinaryTraitBlock::kMaxLanes + lane]` (every lane below the block's lane
/// stride), added to its contents or, with `rows` overwritten, in place of them (the caller
/// need not clear the rows); when `maskCounts` is given, the popcounts of the masks themselves
/// are added to `maskCounts[kind]`.
class LaneMaskCounter {
  public:
    LaneMaskCounter(InstructionSet set, const BinaryTraitBlock& block, std::size_t kinds,
                    std::uint64_t* laneCounts, std::uint64_t* maskCounts,
                    LaneCountRows rows = LaneCountRows::AddedTo);
    LaneMaskCounter(const LaneMaskCounter&) = delete;
    LaneMaskCounter& operator=(const LaneMaskCounter&) = delete;

    /// Where to write the `kinds` masks of subject word `word`.
    std::uint64_t* add(std::uint32_t word) {
        if (entries_ == kChunk) flush();
        words_[entries_] = word;
        return masks_ + kinds_ * entries_++;
    }
    void finish();

  private:
    static constexpr std::size_t kChunk = 64;
    void flush();

    InstructionSet set_;
    const BinaryTraitBlock& block_;
    std::size_t kinds_;
    std::uint64_t* laneCounts_;
    std::uint64_t* maskCounts_;
    bool addToRows_;  ///< false until the first flush of a counter that overwrites its rows
    std::size_t entries_ = 0;
    std::uint32_t words_[kChunk];
    std::uint64_t masks_[kChunk * kMaxMaskKinds];
};

/// Adds single subjects to lane counts: `add(kind, subject)` adds the subject's status in every
/// lane (1 when affected) to `laneCounts[kind * BinaryTraitBlock::kMaxLanes + lane]` for every
/// lane below the block's lane stride; `finish` completes the additions. For masks with a bit or
/// two per word (subjects missing a genotype), one subject at a time costs less than counting
/// the words.
class LaneSubjectAdder {
  public:
    /// Kinds below this are added; subjects of this kind are dropped, so that a caller may pick
    /// the kinds without a branch and send there the subjects it does not count.
    static constexpr std::size_t kDiscarded = kMaxMaskKinds + 2;

    LaneSubjectAdder(InstructionSet set, const BinaryTraitBlock& block, std::uint64_t* laneCounts)
        : set_(set), block_(block), laneCounts_(laneCounts) {}
    LaneSubjectAdder(const LaneSubjectAdder&) = delete;
    LaneSubjectAdder& operator=(const LaneSubjectAdder&) = delete;

    void add(std::size_t kind, std::uint32_t subject) {
        if (entries_[kind] == kChunk) flush(kind);
        subjects_[kind][entries_[kind]++] = subject;
    }
    void finish() {
        for (std::size_t kind = 0; kind <= kDiscarded; ++kind) flush(kind);
    }

  private:
    static constexpr std::size_t kChunk = 64;
    void flush(std::size_t kind);

    InstructionSet set_;
    const BinaryTraitBlock& block_;
    std::uint64_t* laneCounts_;
    std::size_t entries_[kDiscarded + 1] = {};
    std::uint32_t subjects_[kDiscarded + 1][kChunk];
};

}  // namespace zovek
