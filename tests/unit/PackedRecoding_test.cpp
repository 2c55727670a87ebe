// The recoding of a packed column's stored two-bit values: for every one of the 256 tables of
// stored value to packed value, each value's code, and words of 32 fields recoded at once by
// bit operations against field by field; the identity's table is the default.
#include <gtest/gtest.h>

#include <random>

#include "app/GenotypeColumnView.hpp"
#include "app/GenotypeMatrix.hpp"

namespace zovek {
namespace {

TEST(PackedRecoding, EveryTableRecodesEveryFieldOfAWord) {
    std::mt19937_64 generator(7);
    for (unsigned table = 0; table < 256; ++table) {
        std::uint8_t values[kPackedPerByte];
        for (unsigned v = 0; v < kPackedPerByte; ++v) values[v] = (table >> (2 * v)) & 3u;
        const PackedRecoding recoding(values);
        const WordRecoding words(recoding);
        for (unsigned v = 0; v < kPackedPerByte; ++v) {
            EXPECT_EQ(recoding.value(v), values[v]) << table;
            EXPECT_EQ(recoding.code(v), unpackedCode(values[v])) << table;
        }
        // Words of one stored value throughout, and random ones.
        std::vector<std::uint64_t> cases = {0, 0x5555555555555555u, 0xAAAAAAAAAAAAAAAAu,
                                            ~std::uint64_t{0}};
        for (int k = 0; k < 8; ++k) cases.push_back(generator());
        for (const std::uint64_t word : cases) {
            const std::uint64_t recoded = words(word);
            for (unsigned field = 0; field < 32; ++field) {
                EXPECT_EQ(recoded >> (2 * field) & 3u, values[word >> (2 * field) & 3u])
                    << "table " << table << ", word " << std::hex << word << ", field " << field;
            }
        }
    }
    const std::uint8_t identity[kPackedPerByte] = {0, 1, 2, 3};
    EXPECT_TRUE(PackedRecoding(identity) == PackedRecoding());
}

TEST(PackedRecoding, RecodedBytesEndWithZeroBitsAndReadNoFurther) {
    const std::uint8_t swap[kPackedPerByte] = {2, 3, 0, 1};
    const PackedRecoding recoding(swap);
    std::mt19937 generator(3);
    for (const std::size_t count : {1, 3, 4, 5, 29, 31, 32, 33, 64, 95, 100}) {
        // Exactly the column's bytes, so that a read past them is a read past the block.
        const std::size_t bytes = packedBytes(count);
        std::unique_ptr<std::uint8_t[]> from(new std::uint8_t[bytes]);
        for (std::size_t b = 0; b < bytes; ++b) from[b] = static_cast<std::uint8_t>(generator());
        std::vector<std::uint8_t> to(bytes + 1, 0xEE);
        recodePackedBytes(from.get(), count, recoding, to.data());
        for (std::size_t s = 0; s < 4 * bytes; ++s) {
            const unsigned stored = from[s / 4] >> (2 * (s % 4)) & 3u;
            const unsigned written = to[s / 4] >> (2 * (s % 4)) & 3u;
            EXPECT_EQ(written, s < count ? swap[stored] : 0u) << count << " genotypes, at " << s;
        }
        EXPECT_EQ(to[bytes], 0xEE) << count;
    }
}

}  // namespace
}  // namespace zovek
