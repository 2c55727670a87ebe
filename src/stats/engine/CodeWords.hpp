// The genotypes of a column 64 subjects at a time as bit sets, one per code: what the
// bit-packed genotype structures of the kernels are built from, whether the column is held
// packed (two bits a genotype, recoded and turned into bit sets by a few shifts) or wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/GenotypeColumnView.hpp"

namespace zovek {

/// Subjects 64 w .. 64 w + 63 of a column: bit k stands for subject 64 w + k.
struct CodeWord {
    std::uint64_t code[3] = {0, 0, 0};  ///< the subjects with code 0, 1 and 2
    std::uint64_t missing = 0;          ///< the subjects with a missing genotype
    bool wider = false;                 ///< a subject has a code above 2
};

namespace code_words {

constexpr std::size_t kWordSubjects = 64;
constexpr std::size_t kWordBytes = kWordSubjects / kPackedPerByte;

/// Bits 0, 2, 4, … 62 of `x` moved to bits 0 .. 31.
inline std::uint64_t evenBits(std::uint64_t x) {
    x &= 0x5555555555555555u;
    x = (x | x >> 1) & 0x3333333333333333u;
    x = (x | x >> 2) & 0x0F0F0F0F0F0F0F0Fu;
    x = (x | x >> 4) & 0x00FF00FF00FF00FFu;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFu;
    x = (x | x >> 16) & 0x00000000FFFFFFFFu;
    return x;
}

/// The 64 genotypes of 16 packed bytes, whose two-bit values `recoding` turns into packed
/// values; `valid` holds the subjects that exist.
inline CodeWord packedWord(const std::uint8_t* bytes, const WordRecoding& recoding,
                           std::uint64_t valid) {
    std::uint64_t half[2];
    std::memcpy(half, bytes, sizeof half);
    half[0] = recoding(half[0]);
    half[1] = recoding(half[1]);
    const std::uint64_t low = evenBits(half[0]) | evenBits(half[1]) << 32;
    const std::uint64_t high = evenBits(half[0] >> 1) | evenBits(half[1] >> 1) << 32;
    CodeWord codes;
    codes.code[0] = ~(low | high) & valid;
    codes.code[1] = low & ~high & valid;
    codes.code[2] = high & ~low & valid;
    codes.missing = low & high & valid;
    return codes;
}

/// Word `word` of a wide column, of its `subjects` subjects.
CodeWord wideWord(const GenotypeColumnView& column, std::size_t word, std::size_t subjects);

}  // namespace code_words

/// Calls `sink(w, codes)` for every word w of `column`, in order; subjects past the column's
/// end are in no set.
template <class Sink>
void forEachCodeWord(const GenotypeColumnView& column, Sink&& sink) {
    using namespace code_words;
    const std::size_t whole = column.size() / kWordSubjects;
    const std::size_t rest = column.size() % kWordSubjects;
    if (!column.isPacked()) {
        for (std::size_t w = 0; w < whole; ++w) sink(w, wideWord(column, w, kWordSubjects));
        if (rest > 0) sink(whole, wideWord(column, whole, rest));
        return;
    }
    const std::uint8_t* const bytes = column.packedData();
    const WordRecoding recoding(column.recoding());
    for (std::size_t w = 0; w < whole; ++w) {
        sink(w, packedWord(bytes + w * kWordBytes, recoding, ~std::uint64_t{0}));
    }
    if (rest > 0) {
        // Only the column's own bytes are read (a column may end where the mapped file does);
        // the fields past its end are masked off, whatever they hold.
        std::uint8_t last[kWordBytes] = {};
        std::memcpy(last, bytes + whole * kWordBytes, packedBytes(rest));
        sink(whole, packedWord(last, recoding, (std::uint64_t{1} << rest) - 1));
    }
}

/// Whether the codes of `codes` are all missing or below `dimension` (at most 3).
inline bool codesWithin(const CodeWord& codes, std::uint16_t dimension) {
    if (codes.wider) return false;
    for (std::uint16_t code = dimension; code < 3; ++code) {
        if (codes.code[code] != 0) return false;
    }
    return true;
}

/// Whether every code of `column` is missing or below `dimension`.
bool codesBelow(const GenotypeColumnView& column, std::uint16_t dimension);

}  // namespace zovek
