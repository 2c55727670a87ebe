// The genotype columns held packed or wide: every way of filling them (a whole column, code by
// code, blocks of subject rows at any alignment, packed bytes of a reserved block) keeps the
// codes, a column widens when a code above 2 arrives after packed codes, and copies and
// subject reorderings keep every code; so do columns in place in foreign bytes, read through
// their recodings.
#include "app/GenotypeMatrix.hpp"

#include <gtest/gtest.h>

#include <random>

#include "InPlaceColumns.hpp"

namespace zovek {
namespace {

/// Random codes 0 .. 2 and missing.
GenotypeColumn randomCodes(std::mt19937& generator, std::size_t subjects) {
    GenotypeColumn codes(subjects);
    for (GenotypeCode& code : codes) {
        const unsigned draw = generator() % 8;
        code = draw == 0 ? kMissingGenotype : static_cast<GenotypeCode>(draw % 3);
    }
    return codes;
}

TEST(GenotypeMatrix, ColumnsOfCodesUpToTwoArePackedOthersWide) {
    GenotypeMatrix matrix;
    const std::vector<GenotypeColumn> columns = {
        {0, 1, 2, -9, 1}, {}, {-9, -9, -9}, {0, 3, 1}, {254, -9}, {2, 2, 2, 2, 2, 2, 2, 2, 2}};
    matrix = columns;
    ASSERT_EQ(matrix.size(), columns.size());
    const std::vector<bool> packed = {true, true, true, false, false, true};
    for (std::size_t m = 0; m < columns.size(); ++m) {
        EXPECT_EQ(matrix[m].isPacked(), packed[m]) << m;
        EXPECT_EQ(matrix[m].codes(), columns[m]) << m;
        EXPECT_EQ(matrix[m], GenotypeColumnView(columns[m])) << m;
    }
    EXPECT_TRUE(matrix == columns);
}

TEST(GenotypeMatrix, ACodeAboveTwoWidensAPackedColumnKeepingItsCodes) {
    struct Case {
        const char* name;
        std::size_t before;  ///< packed codes before the wide one
    };
    for (const Case c :
         {Case{"first", 0}, Case{"mid-byte", 5}, Case{"whole bytes", 64}, Case{"late", 1001}}) {
        std::mt19937 generator(static_cast<unsigned>(c.before));
        GenotypeColumn expected = randomCodes(generator, c.before);
        GenotypeMatrix matrix;
        matrix.resize(1);
        for (const GenotypeCode code : expected) matrix.append(0, code);
        EXPECT_TRUE(matrix[0].isPacked()) << c.name;
        for (const GenotypeCode code : {GenotypeCode{3}, GenotypeCode{0}, kMissingGenotype}) {
            matrix.append(0, code);
            expected.push_back(code);
        }
        EXPECT_FALSE(matrix[0].isPacked()) << c.name;
        EXPECT_EQ(matrix[0].codes(), expected) << c.name;
    }
}

TEST(GenotypeMatrix, BlocksOfRowsAtAnyAlignmentKeepEveryCode) {
    // Blocks of subject rows of these sizes, one after the other; a code 7 arrives in the
    // given block (or never) at marker 1, after rows of that marker were packed.
    struct Case {
        std::vector<std::size_t> blocks;
        std::size_t wideBlock;
    };
    const std::vector<Case> cases = {
        {{4, 4, 4}, 9}, {{1, 1, 1, 1, 1}, 3}, {{3, 5, 8}, 2},
        {{7, 0, 9}, 2}, {{130}, 0},           {{63, 66}, 1},
    };
    const std::size_t markers = 70;  // more than one tile of columns
    std::mt19937 generator(3);
    for (const Case& c : cases) {
        std::vector<GenotypeColumn> expected(markers);
        GenotypeMatrix matrix;
        matrix.resize(markers);
        std::vector<GenotypeCode> largest;
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            const std::size_t lines = c.blocks[b];
            std::vector<GenotypeCode> rows(lines * markers);
            for (std::size_t line = 0; line < lines; ++line) {
                const GenotypeColumn row = randomCodes(generator, markers);
                std::copy(row.begin(), row.end(), rows.begin() + line * markers);
            }
            if (b == c.wideBlock && lines > 0) rows[(lines - 1) * markers + 1] = 7;
            for (std::size_t line = 0; line < lines; ++line) {
                for (std::size_t m = 0; m < markers; ++m) {
                    expected[m].push_back(rows[line * markers + m]);
                }
            }
            matrix.appendRows(rows.data(), lines, largest);
            ASSERT_EQ(largest.size(), markers);
            for (std::size_t m = 0; m < markers; ++m) {
                const auto from = expected[m].end() - static_cast<std::ptrdiff_t>(lines);
                const GenotypeCode top =
                    lines == 0 ? kMissingGenotype : *std::max_element(from, expected[m].end());
                EXPECT_EQ(largest[m], top);
            }
        }
        EXPECT_TRUE(matrix == expected);
        EXPECT_TRUE(matrix[0].isPacked());
        EXPECT_EQ(matrix[1].isPacked(), c.wideBlock >= c.blocks.size());
    }
}

TEST(GenotypeMatrix, ReservedColumnsTakePackedBytesAndCopyAndReorder) {
    std::mt19937 generator(11);
    const std::size_t subjects = 37;
    std::vector<GenotypeColumn> expected;
    GenotypeMatrix matrix;
    matrix.resize(5);
    matrix.reserve(subjects);
    for (std::size_t m = 0; m < 5; ++m) {
        expected.push_back(randomCodes(generator, subjects));
        std::uint8_t* bytes = matrix.appendPackedBytes(m, subjects);
        for (std::size_t b = 0; b < packedBytes(subjects); ++b) bytes[b] = 0;
        for (std::size_t s = 0; s < subjects; ++s) {
            bytes[s / 4] = static_cast<std::uint8_t>(bytes[s / 4] | packedValue(expected[m][s])
                                                                        << (2 * (s % 4)));
        }
    }
    EXPECT_TRUE(matrix == expected);

    // A copy owns its codes: reordering the original leaves it as it was.
    const GenotypeMatrix copy = matrix;
    std::vector<std::size_t> order(subjects);
    for (std::size_t s = 0; s < subjects; ++s) order[s] = (s * 10) % subjects;
    matrix.reorderSubjects(order);
    EXPECT_TRUE(copy == expected);
    for (std::size_t m = 0; m < 5; ++m) {
        GenotypeColumn reordered;
        for (const std::size_t s : order) reordered.push_back(expected[m][s]);
        EXPECT_EQ(matrix[m].codes(), reordered) << m;
    }
}

TEST(GenotypeMatrix, WideColumnsReorderToo) {
    GenotypeMatrix matrix;
    matrix = std::vector<GenotypeColumn>{{5, 0, -9, 1}, {0, 1, 2, -9}};
    matrix.reorderSubjects({3, 1, 0, 2});
    EXPECT_TRUE(matrix == (std::vector<GenotypeColumn>{{1, 0, 5, -9}, {-9, 1, 0, 2}}));
}

TEST(GenotypeMatrix, ColumnsInPlaceReadThroughTheirRecodings) {
    std::mt19937 generator(17);
    for (const std::size_t subjects : {1, 3, 4, 5, 31, 32, 33, 63, 64, 65, 130}) {
        std::vector<GenotypeColumn> expected;
        for (int m = 0; m < 4; ++m) expected.push_back(randomCodes(generator, subjects));
        expected.push_back(GenotypeColumn(subjects, kMissingGenotype));
        const std::size_t full = expected.size();         // columns of `subjects` packed codes
        expected.push_back(GenotypeColumn(subjects, 5));  // wide
        expected.push_back({});
        GenotypeMatrix packed;
        packed = expected;
        const GenotypeMatrix matrix = inPlaceCopy(packed, generator);
        ASSERT_TRUE(matrix == expected) << subjects;
        for (std::size_t m = 0; m < full; ++m) {
            EXPECT_TRUE(matrix[m].isPacked()) << subjects << ", column " << m;
            // The cells of a marker and of a pair, as the statistics read them.
            withMarkerCells(matrix[m], std::uint16_t{9}, [&](auto cellOf) {
                for (std::size_t s = 0; s < subjects; ++s) {
                    const GenotypeCode code = expected[m][s];
                    EXPECT_EQ(cellOf(s), code == kMissingGenotype ? 9 : code) << m << ", " << s;
                }
            });
            const std::size_t other = (m + 1) % full;
            withPairCells(matrix[m], matrix[other], 3, std::uint16_t{99}, [&](auto cellOf) {
                for (std::size_t s = 0; s < subjects; ++s) {
                    const GenotypeCode code1 = expected[m][s];
                    const GenotypeCode code2 = expected[other][s];
                    const int cell = code1 == kMissingGenotype || code2 == kMissingGenotype
                                         ? 99
                                         : code1 * 3 + code2;
                    EXPECT_EQ(cellOf(s), cell) << m << " x " << other << ", " << s;
                }
            });
        }

        // A copy refers to the same bytes; growing, widening and reordering a column give it
        // packed bytes of its own and keep its codes.
        GenotypeMatrix changed = matrix;
        EXPECT_TRUE(changed == matrix);
        EXPECT_EQ(changed[0].packedData(), matrix[0].packedData());
        changed.append(0, 1);
        expected[0].push_back(1);
        changed.append(1, 3);
        expected[1].push_back(3);
        EXPECT_EQ(changed[0].codes(), expected[0]) << subjects;
        EXPECT_FALSE(changed[1].isPacked());
        EXPECT_EQ(changed[1].codes(), expected[1]) << subjects;
        changed.resize(expected.size());
        GenotypeMatrix reordered = matrix;
        std::vector<std::size_t> order(subjects);
        for (std::size_t s = 0; s < subjects; ++s) order[s] = (s * 7 + 3) % subjects;
        reordered.reorderSubjects(order);
        for (std::size_t m = 2; m <= full; ++m) {  // the empty column holds no subjects
            GenotypeColumn codes;
            for (const std::size_t s : order) codes.push_back(expected[m][s]);
            EXPECT_EQ(reordered[m].codes(), codes) << subjects << ", column " << m;
        }
        EXPECT_TRUE(matrix[2] == GenotypeColumnView(expected[2]));
    }
}

}  // namespace
}  // namespace zovek
