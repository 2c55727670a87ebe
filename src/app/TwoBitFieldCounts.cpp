// Bit-parallel counting of two-bit fields, a word of 32 at a time: with the bit-count
// instruction where the processor runs the engine's AVX2 version, by sums in the bytes of a
// word otherwise.
#include "app/TwoBitFieldCounts.hpp"

#include <algorithm>
#include <cstring>

#include "stats/engine/InstructionSet.hpp"

namespace zovek {

namespace {

/// Bit 0 of every two-bit field.
constexpr std::uint64_t kFieldLow = 0x5555555555555555u;
/// Words whose byte sums (at most four a word) fit a byte.
constexpr std::size_t kCountRound = 63;

/// The set bits of every byte of `fields`, whose bits are all bit 0 of a two-bit field.
std::uint64_t byteCounts(std::uint64_t fields) {
    const std::uint64_t nibbles =
        (fields & 0x3333333333333333u) + (fields >> 2 & 0x3333333333333333u);
    return (nibbles & 0x0F0F0F0F0F0F0F0Fu) + (nibbles >> 4 & 0x0F0F0F0F0F0F0F0Fu);
}

/// The sum of the eight bytes of `counts`.
std::uint64_t sumOfBytes(std::uint64_t counts) {
    counts = (counts & 0x00FF00FF00FF00FFu) + (counts >> 8 & 0x00FF00FF00FF00FFu);
    return (counts * 0x0001000100010001u) >> 48;
}

/// The fields of the first `words` words whose low bit is set (values 1 and 3), whose high bit
/// is set (2 and 3) and both (3).
struct FieldBits {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint64_t both = 0;
};

/// With the bit-count instruction, which every processor of the AVX2 version has.
__attribute__((target(ZOVEK_AVX2_FEATURES))) FieldBits countFieldBitsByInstruction(
    const std::uint8_t* bytes, std::size_t words) {
    FieldBits bits;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word;
        std::memcpy(&word, bytes + 8 * w, sizeof word);
        const std::uint64_t lowBits = word & kFieldLow;
        const std::uint64_t highBits = word >> 1 & kFieldLow;
        bits.low += static_cast<std::uint64_t>(__builtin_popcountll(lowBits));
        bits.high += static_cast<std::uint64_t>(__builtin_popcountll(highBits));
        bits.both += static_cast<std::uint64_t>(__builtin_popcountll(lowBits & highBits));
    }
    return bits;
}

/// Without a bit-count instruction, which not every processor has: the set bits summed in
/// the bytes of a word.
FieldBits countFieldBitsInBytes(const std::uint8_t* bytes, std::size_t words) {
    FieldBits bits;
    std::uint64_t& low = bits.low;
    std::uint64_t& high = bits.high;
    std::uint64_t& both = bits.both;
    for (std::size_t first = 0; first < words; first += kCountRound) {
        const std::size_t last = std::min(words, first + kCountRound);
        std::uint64_t lowBytes = 0;
        std::uint64_t highBytes = 0;
        std::uint64_t bothBytes = 0;
        for (std::size_t w = first; w < last; ++w) {
            std::uint64_t word;
            std::memcpy(&word, bytes + 8 * w, sizeof word);
            const std::uint64_t lowBits = word & kFieldLow;
            const std::uint64_t highBits = word >> 1 & kFieldLow;
            lowBytes += byteCounts(lowBits);
            highBytes += byteCounts(highBits);
            bothBytes += byteCounts(lowBits & highBits);
        }
        low += sumOfBytes(lowBytes);
        high += sumOfBytes(highBytes);
        both += sumOfBytes(bothBytes);
    }
    return bits;
}

}  // namespace

std::array<std::uint64_t, 4> countTwoBitFields(const std::uint8_t* bytes, std::size_t fields) {
    // Bit-parallel, 32 fields a word.
    const std::size_t words = fields / 32;
    const FieldBits bits = activeInstructionSet() == InstructionSet::Portable
                               ? countFieldBitsInBytes(bytes, words)
                               : countFieldBitsByInstruction(bytes, words);
    const std::uint64_t low = bits.low;
    const std::uint64_t high = bits.high;
    const std::uint64_t both = bits.both;
    std::array<std::uint64_t, 4> counts{};
    for (std::size_t field = 32 * words; field < fields; ++field) {
        ++counts[(bytes[field / 4] >> (2 * (field % 4))) & 3u];
    }
    counts[3] += both;
    counts[1] += low - both;
    counts[2] += high - both;
    counts[0] += 32 * words - low - high + both;
    return counts;
}

}  // namespace zovek
