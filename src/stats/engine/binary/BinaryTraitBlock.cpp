// Bit layout of a block of binary trait vectors.
#include "stats/engine/binary/BinaryTraitBlock.hpp"

#include <atomic>
#include <string>

#include "app/ZovekError.hpp"

namespace zovek {

// Relaxed order is enough: the atomic increment alone makes each value distinct, and no other
// memory is published through it. Counting starts at 1, so the first stamps handed out never equal
// 0.
std::uint64_t newBinaryKernelStamp() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Both sizes round up: 65 subjects take 2 words, and 9 lanes get a stride of 16. The lane count is
// checked before the bit storage is allocated.
BinaryTraitBlock::BinaryTraitBlock(std::size_t subjects, std::size_t lanes)
    : subjects_(subjects),
      lanes_(lanes),
      words_((subjects + 63) / 64),
      laneStride_((lanes + kLaneGroup - 1) / kLaneGroup * kLaneGroup),
      stamp_(newBinaryKernelStamp()) {
    if (lanes == 0 || lanes > kMaxLanes) {
        throw ZovekError("ERROR! A block of binary traits holds 1 to " + std::to_string(kMaxLanes) +
                         " lanes, not " + std::to_string(lanes));
    }
    bits_.assign(words_ * laneStride_, 0);
    affectedCounts_.assign(laneStride_, 0);
}

void BinaryTraitBlock::setLane(std::size_t lane, const std::vector<std::uint16_t>& trait) {
    if (lane >= lanes_ || trait.size() != subjects_) {
        throw ZovekError("ERROR! Lane " + std::to_string(lane) + " of a block of " +
                         std::to_string(lanes_) + " lanes cannot take a trait of " +
                         std::to_string(trait.size()) + " subjects");
    }
    std::uint64_t affected = 0;
    for (std::size_t w = 0; w < words_; ++w) {
        // The last word may be short: with 70 subjects, word 1 covers subjects 64 to 69 and its
        // upper bits stay 0, so the popcount sees real subjects only.
        const std::size_t end = w * 64 + 64 < subjects_ ? w * 64 + 64 : subjects_;
        std::uint64_t word = 0;
        for (std::size_t s = w * 64; s < end; ++s) {
            word |= static_cast<std::uint64_t>(trait[s] == 1) << (s % 64);
        }
        bits_[w * laneStride_ + lane] = word;
        affected += static_cast<std::uint64_t>(__builtin_popcountll(word));
    }
    affectedCounts_[lane] = affected;
    // A fresh stamp makes results kept under the old one recognisable as outdated.
    stamp_ = newBinaryKernelStamp();
}

}  // namespace zovek
