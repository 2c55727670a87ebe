// Bit-parallel recoding of a bed marker into a packed genotype column.
#include "convert/BedMarkerPacking.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zovek {

namespace {

/// Bit 0 of every two-bit field.
constexpr std::uint64_t kFieldLow = 0x5555555555555555u;

/// The recoding of the 32 genotypes of a word: for each bed genotype, the low and the high
/// bit of its packed code, all ones or all zeros.
struct WordRecoding {
    std::uint64_t low[kBedGenotypes];
    std::uint64_t high[kBedGenotypes];

    explicit WordRecoding(const BedCodes& codes) {
        for (std::size_t g = 0; g < kBedGenotypes; ++g) {
            const unsigned value = packedValue(codes[g]);
            low[g] = (value & 1u) != 0 ? ~std::uint64_t{0} : 0;
            high[g] = (value & 2u) != 0 ? ~std::uint64_t{0} : 0;
        }
    }

    std::uint64_t operator()(std::uint64_t word) const {
        const std::uint64_t lowBits = word & kFieldLow;
        const std::uint64_t highBits = word >> 1 & kFieldLow;
        const std::uint64_t noLow = ~word & kFieldLow;
        const std::uint64_t noHigh = ~(word >> 1) & kFieldLow;
        // Bit 0 of the fields of each genotype.
        const std::uint64_t is[kBedGenotypes] = {noLow & noHigh, lowBits & noHigh, noLow & highBits,
                                                 lowBits & highBits};
        std::uint64_t codeLow = 0;
        std::uint64_t codeHigh = 0;
        for (std::size_t g = 0; g < kBedGenotypes; ++g) {
            codeLow |= is[g] & low[g];
            codeHigh |= is[g] & high[g];
        }
        return codeLow | codeHigh << 1;
    }
};

}  // namespace

GenotypeCode largestBedCode(const BedCodes& codes) {
    return *std::max_element(codes.begin(), codes.end());
}

void packBedMarker(const BedMarkerGenotypes& genotypes, const BedCodes& codes, const FamTable& fam,
                   std::uint8_t* packed) {
    // Two alleles make at most three genotypes: the codes 0 to 2.
    if (largestBedCode(codes) > kLargestPackedCode) {
        throw std::logic_error("a bed marker has a code above 2");
    }
    const std::size_t kept = fam.keptAmount();
    const std::size_t bytes = packedBytes(kept);
    if (fam.dropped_vect.empty()) {
        const WordRecoding recode(codes);
        const std::uint8_t* const in = genotypes.bytes();
        const std::size_t words = bytes / sizeof(std::uint64_t);
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t word;
            std::memcpy(&word, in + 8 * w, sizeof word);
            word = recode(word);
            std::memcpy(packed + 8 * w, &word, sizeof word);
        }
        if (bytes > 8 * words) {
            std::uint64_t word = 0;
            std::memcpy(&word, in + 8 * words, bytes - 8 * words);
            word = recode(word);
            const std::size_t tail = kept - 32 * words;  // genotypes in the last word, 1 .. 31
            word &= (std::uint64_t{1} << (2 * tail)) - 1;
            std::memcpy(packed + 8 * words, &word, bytes - 8 * words);
        }
        return;
    }
    std::fill(packed, packed + bytes, std::uint8_t{0});
    for (std::size_t k = 0; k < kept; ++k) {
        const auto genotype = static_cast<std::size_t>(genotypes[fam.kept_vect[k]]);
        packed[k / kPackedPerByte] =
            static_cast<std::uint8_t>(packed[k / kPackedPerByte] |
                                      packedValue(codes[genotype]) << (2 * (k % kPackedPerByte)));
    }
}

}  // namespace zovek
