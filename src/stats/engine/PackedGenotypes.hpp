// Genotype columns bit-packed for the counting kernels: per marker one bitset of the subjects
// with code 0, one with code 1 and one with a missing genotype, 64 subjects to a word. The
// subjects of the last code of a marker are never stored: the counts derive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/InputTables.hpp"
#include "app/LargePages.hpp"

namespace zovek {

class PackedGenotypes {
  public:
    /// Genotype codes of a packed marker lie in 0 .. kMaxCodes − 1 (or are missing).
    static constexpr std::uint16_t kMaxCodes = 3;

    /// Packs every marker whose category count is 1 .. kMaxCodes and whose codes are all
    /// missing or below its category count; the other markers are left out.
    explicit PackedGenotypes(const InputTables& tables);

    std::size_t subjects() const { return subjects_; }
    std::size_t words() const { return words_; }
    std::size_t markers() const { return markers_.size(); }

    bool covers(std::uint64_t marker) const { return markers_[marker].slot != kNoSlot; }
    std::uint16_t dimension(std::uint64_t marker) const { return markers_[marker].dimension; }

    /// `words()` words: bit s of word s / 64 is set when subject s has `code` (code < 2).
    const std::uint64_t* codeBits(std::uint64_t marker, std::uint16_t code) const {
        return bits(marker) + code * words_;
    }
    /// `words()` words: the subjects whose genotype is missing.
    const std::uint64_t* missingBits(std::uint64_t marker) const {
        return bits(marker) + 2 * words_;
    }

    /// Subjects with `code` (any code below the dimension).
    std::uint64_t codeCount(std::uint64_t marker, std::uint16_t code) const {
        return markers_[marker].codeCounts[code];
    }
    std::uint64_t missingCount(std::uint64_t marker) const { return markers_[marker].missingCount; }

  private:
    static constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t kBitsetsPerMarker = 3;

    struct MarkerInfo {
        std::size_t slot = kNoSlot;  ///< position of the marker's bitsets in `bits_`
        std::uint16_t dimension = 0;
        std::uint64_t codeCounts[kMaxCodes] = {0, 0, 0};
        std::uint64_t missingCount = 0;
    };

    const std::uint64_t* bits(std::uint64_t marker) const {
        return bits_.get() + markers_[marker].slot * kBitsetsPerMarker * words_;
    }

    std::size_t subjects_ = 0;
    std::size_t words_ = 0;
    std::vector<MarkerInfo> markers_;
    LargePageArray<std::uint64_t> bits_;
};

}  // namespace zovek
