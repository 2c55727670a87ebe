// Bit sets of the codes of a column, from its two-bit genotypes or its wide codes.
#include "stats/engine/CodeWords.hpp"

#include <algorithm>
#include <cstring>

namespace zovek {

namespace {

constexpr std::size_t kWordSubjects = 64;
constexpr std::size_t kWordBytes = kWordSubjects / kPackedPerByte;

/// Bits 0, 2, 4, … 62 of `x` moved to bits 0 .. 31.
std::uint64_t evenBits(std::uint64_t x) {
    x &= 0x5555555555555555u;
    x = (x | x >> 1) & 0x3333333333333333u;
    x = (x | x >> 2) & 0x0F0F0F0F0F0F0F0Fu;
    x = (x | x >> 4) & 0x00FF00FF00FF00FFu;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFu;
    x = (x | x >> 16) & 0x00000000FFFFFFFFu;
    return x;
}

CodeWord packedWord(const GenotypeColumnView& column, std::size_t word, std::size_t subjects) {
    // Sixteen bytes hold the word's 64 genotypes, the first subject in the lowest bits; the
    // bytes past the column's end read as zero and are masked off.
    const std::size_t first = word * kWordBytes;
    const std::size_t bytes = std::min(kWordBytes, packedBytes(column.size()) - first);
    std::uint8_t buffer[kWordBytes] = {};
    std::memcpy(buffer, column.packedData() + first, bytes);
    std::uint64_t half[2];
    std::memcpy(half, buffer, sizeof half);
    const std::uint64_t low = evenBits(half[0]) | evenBits(half[1]) << 32;
    const std::uint64_t high = evenBits(half[0] >> 1) | evenBits(half[1] >> 1) << 32;
    const std::uint64_t valid =
        subjects == kWordSubjects ? ~std::uint64_t{0} : (std::uint64_t{1} << subjects) - 1;
    CodeWord codes;
    codes.code[0] = ~(low | high) & valid;
    codes.code[1] = low & ~high & valid;
    codes.code[2] = high & ~low & valid;
    codes.missing = low & high & valid;
    return codes;
}

CodeWord wideWord(const GenotypeColumnView& column, std::size_t word, std::size_t subjects) {
    const WideCodes wide = column.wideCodes();
    CodeWord codes;
    for (std::size_t k = 0; k < subjects; ++k) {
        const GenotypeCode code = wide[word * kWordSubjects + k];
        const std::uint64_t bit = std::uint64_t{1} << k;
        if (code == kMissingGenotype) {
            codes.missing |= bit;
        } else if (code >= 0 && code <= kLargestPackedCode) {
            codes.code[code] |= bit;
        } else {
            codes.wider = true;
        }
    }
    return codes;
}

}  // namespace

CodeWord codeWord(const GenotypeColumnView& column, std::size_t word) {
    const std::size_t subjects = std::min(kWordSubjects, column.size() - word * kWordSubjects);
    return column.isPacked() ? packedWord(column, word, subjects)
                             : wideWord(column, word, subjects);
}

bool codesBelow(const GenotypeColumnView& column, std::uint16_t dimension) {
    const std::size_t words = (column.size() + kWordSubjects - 1) / kWordSubjects;
    for (std::size_t w = 0; w < words; ++w) {
        const CodeWord codes = codeWord(column, w);
        if (codes.wider) return false;
        for (std::uint16_t code = dimension; code < 3; ++code) {
            if (codes.code[code] != 0) return false;
        }
    }
    return true;
}

}  // namespace zovek
