// The bit sets of a column's codes, 64 subjects a word, from a packed column, from the same
// codes in place in foreign bytes through a recoding and held wide, at column lengths around
// the word and byte boundaries, and the check of a column's codes against its dimension.
#include "stats/engine/CodeWords.hpp"

#include <gtest/gtest.h>

#include <random>

#include "InPlaceColumns.hpp"
#include "app/GenotypeMatrix.hpp"

namespace zovek {
namespace {

TEST(CodeWords, PackedAndWideColumnsGiveTheSubjectsOfEveryCode) {
    std::mt19937 generator(5);
    for (const std::size_t subjects : {1, 3, 4, 31, 32, 33, 63, 64, 65, 127, 128, 130}) {
        GenotypeColumn codes(subjects);
        for (GenotypeCode& code : codes) {
            const unsigned draw = generator() % 4;
            code = draw == 3 ? kMissingGenotype : static_cast<GenotypeCode>(draw);
        }
        GenotypeMatrix matrix;
        matrix.push_back(codes);
        ASSERT_TRUE(matrix[0].isPacked());
        const GenotypeMatrix inPlace = inPlaceCopy(matrix, generator);
        for (const GenotypeColumnView column : {matrix[0], inPlace[0], GenotypeColumnView(codes)}) {
            std::size_t words = 0;
            forEachCodeWord(column, [&](std::size_t w, const CodeWord& found) {
                EXPECT_EQ(w, words++);
                CodeWord expected;
                for (std::size_t k = 0; k < 64 && w * 64 + k < subjects; ++k) {
                    const GenotypeCode code = codes[w * 64 + k];
                    std::uint64_t& set =
                        code == kMissingGenotype ? expected.missing : expected.code[code];
                    set |= std::uint64_t{1} << k;
                }
                for (int code = 0; code < 3; ++code) {
                    EXPECT_EQ(found.code[code], expected.code[code])
                        << subjects << " subjects, word " << w << ", code " << code;
                }
                EXPECT_EQ(found.missing, expected.missing) << subjects << " subjects, word " << w;
                EXPECT_FALSE(found.wider);
            });
            EXPECT_EQ(words, (subjects + 63) / 64);
        }
    }
}

TEST(CodeWords, CodesAtOrAboveTheDimensionAreFound) {
    const GenotypeColumn low = {0, 1, -9, 1, 0};
    const GenotypeColumn wide = {0, 1, -9, 3, 0};
    GenotypeMatrix matrix;
    matrix.push_back(low);
    EXPECT_TRUE(codesBelow(matrix[0], 2));
    EXPECT_FALSE(codesBelow(matrix[0], 1));
    EXPECT_TRUE(codesBelow(GenotypeColumnView(low), 2));
    EXPECT_FALSE(codesBelow(GenotypeColumnView(wide), 3));
}

}  // namespace
}  // namespace zovek
