// Labelling of binary genotype cells: the 2 × 2 chi-square, the per-cell test rules at their
// boundaries, the ranking units and midpoint rule, the overall-ratio rule.
#include "stats/BinaryLabelling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "BinaryTestCells.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/BinaryChiSquare.hpp"
#include "stats/BinaryRanking.hpp"

namespace zovek {
namespace {

std::string labelString(const BinaryLabels& labels) {
    return std::string(labels.begin(), labels.end());
}

TEST(BinaryChiSquare, TwoByTwoTableAgainstHandComputedValues) {
    // n = 75, determinant = 10·15 − 20·30 = −450, margins 30, 45, 40, 35:
    // 75 · 202500 / 1890000 = 225 / 28.
    EXPECT_DOUBLE_EQ(chiSquare2x2(10, 20, 30, 15), 225.0 / 28.0);
    // n = 40, determinant = 5·5 − 15·15 = −200, margins 20, 20, 20, 20: 40 · 40000 / 160000 = 10.
    EXPECT_EQ(chiSquare2x2(5, 15, 15, 5), 10.0);
    EXPECT_EQ(chiSquare2x2(8, 4, 16, 8), 0.0);
    // An empty margin (here no affected subject at all) has no value: 0, never NaN.
    EXPECT_EQ(chiSquare2x2(10, 0, 20, 0), 0.0);
    EXPECT_EQ(chiSquare2x2(0, 0, 20, 5), 0.0);
}

TEST(BinaryLabelling, OneCellRulesAtTheirBoundaries) {
    const double atCritical = chiSquare2x2(20, 20, 40, 15);  // the cell has the higher odds
    const double justAbove = std::nextafter(atCritical, 10.0);
    struct Case {
        const char* what;
        std::uint64_t u, f, uRest, fRest;
        double critical;
        char label;
    };
    const std::vector<Case> cases = {
        {"cell of 9 is too small", 0, 9, 100, 10, 2.70554, 'O'},
        {"cell of 10 is tested", 0, 10, 100, 10, 2.70554, 'H'},
        {"rest of 9 is too small", 100, 10, 0, 9, 2.70554, 'O'},
        {"rest of 10 is tested", 100, 10, 0, 10, 2.70554, 'L'},
        {"chi-square equal to the critical value", 20, 20, 40, 15, atCritical, 'H'},
        {"chi-square just below the critical value", 20, 20, 40, 15, justAbove, 'O'},
        {"more affected than expected", 10, 20, 30, 15, 2.70554, 'H'},
        {"fewer affected than expected", 30, 15, 10, 20, 2.70554, 'L'},
        {"no difference", 20, 10, 40, 20, 2.70554, 'O'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(labelCellAgainstRest(c.u, c.f, c.uRest, c.fRest, 10, c.critical), c.label)
            << c.what;
    }
}

TEST(BinaryLabelling, OneCellApproachTestsEachCellAgainstTheRestOfThePair) {
    // Cell (0,1): (10, 20) against the other 80 subjects (60, 20), chi-square 16.4: 'H'.
    // Cells (0,0) and (1,0): (30, 10) against (40, 30), chi-square 3.51: 'L'. Cell (1,1) empty.
    const BinaryCellCounts cells = makeTestCells(2, 2, {{30, 10}, {10, 20}, {30, 10}, {0, 0}});
    EXPECT_EQ(labelString(labelByOneCellApproach(cells, 10, 2.70554)), "LHLO");
}

TEST(BinaryLabelling, RankingUnitsAndMidpointRule) {
    struct Case {
        const char* what;
        std::uint16_t rows, cols;
        BinaryTestCounts counts;
        double target;
        const char* labels;
    };
    const std::vector<Case> cases = {
        {"all ratios equal: no contrast", 1, 3, {{10, 5}, {20, 10}, {4, 2}}, 0.3, "OOO"},
        // Affected-only cell ranks first with ratio 28 (the affected total), above ratio 4;
        // threshold 9.3: the next unit (25 subjects) fails 18.6 ≥ 2·2 + 25.
        {"affected-only cell ranks first", 1, 3, {{0, 2}, {5, 20}, {60, 6}}, 0.1, "HOL"},
        {"empty cell is not ranked", 1, 3, {{0, 0}, {10, 20}, {20, 10}}, 0.3, "OHL"},
        // Ratios 2 | 1, 1 | 0.2 with sizes 12 | 20, 20 | 60, N = 112. The tied unit of 40 joins
        // only as a whole: target 0.2 gives 44.8 < 24 + 40 (each tied cell alone would pass
        // 44.8 ≥ 24 + 20); target 0.3 gives 67.2 ≥ 64.
        {"tied cells in different rows stay out together",
         2,
         2,
         {{4, 8}, {10, 10}, {10, 10}, {50, 10}},
         0.2,
         "HOOL"},
        {"tied cells in different rows join together",
         2,
         2,
         {{4, 8}, {10, 10}, {10, 10}, {50, 10}},
         0.3,
         "HHHL"},
        // Three units of 10, threshold 15: the middle unit meets 30 ≥ 2·10 + 10 from both ends.
        {"unit taken from both ends ends L", 1, 3, {{2, 8}, {5, 5}, {8, 2}}, 0.5, "HLL"},
        {"no subject at all", 1, 3, {{0, 0}, {0, 0}, {0, 0}}, 0.3, "OOO"},
        // Twelve cells, beyond the inline storage: ratios 4 (10 subjects) | 1 (20) | 1/4 (10)
        // in each of four rows. Threshold 48: after the unit of ratio 4 (40 subjects) the unit
        // of ratio 1 (80) fails 96 ≥ 2 · 40 + 80.
        {"4 x 3 pair",
         4,
         3,
         {{2, 8},
          {10, 10},
          {8, 2},
          {2, 8},
          {10, 10},
          {8, 2},
          {2, 8},
          {10, 10},
          {8, 2},
          {2, 8},
          {10, 10},
          {8, 2}},
         0.3,
         "HOLHOLHOLHOL"},
    };
    for (const Case& c : cases) {
        const BinaryCellCounts cells = makeTestCells(c.rows, c.cols, c.counts);
        const BinaryLabels labels =
            c.rows == 1 ? labelByRanking1D(cells, c.target) : labelByRanking2D(cells, c.target);
        EXPECT_EQ(labelString(labels), c.labels) << c.what;
    }
}

TEST(BinaryLabelling, KivLikeComparesWithTheOverallRatio) {
    // Overall ratio 20 / 60; the first cell has exactly that ratio and is 'H'.
    EXPECT_EQ(labelString(labelKivLike(makeTestCells(1, 3, {{30, 10}, {10, 10}, {20, 0}}))), "HHL");
    EXPECT_EQ(labelString(labelKivLike(makeTestCells(1, 3, {{0, 5}, {0, 0}, {30, 3}}))), "HOL");
}

TEST(BinaryLabelling, PoolingCountsEveryOtherLabelAsH) {
    const BinaryCellCounts cells = makeTestCells(1, 4, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    BinaryLabels labels(4, 'O');
    labels[0] = 'H';
    labels[1] = 'L';
    labels[3] = 'x';
    const BinaryGroupCounts groups = poolByLabel(cells, labels);
    EXPECT_EQ(groups.unaffectedH, 8.0);
    EXPECT_EQ(groups.affectedH, 10.0);
    EXPECT_EQ(groups.unaffectedL, 3.0);
    EXPECT_EQ(groups.affectedL, 4.0);
    EXPECT_EQ(groups.unaffectedO, 5.0);
    EXPECT_EQ(groups.affectedO, 6.0);
}

}  // namespace
}  // namespace zovek
