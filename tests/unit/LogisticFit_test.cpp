// The main-effect logistic fit of a pair and the epistasis tests built on it, checked against
// the no-three-way-interaction log-linear model fitted by iterative proportional fitting.
#include "stats/LogisticFit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BinaryTestCells.hpp"
#include "stats/BinaryEpistasis.hpp"
#include "stats/LogisticTable.hpp"

namespace zovek {
namespace {

// The logistic model with main effects of both markers is the log-linear model with margins
// [marker1 × marker2], [marker1 × status], [marker2 × status]. Iterative proportional fitting
// of those margins gives its fitted counts m; the residual deviance is G² = 2 Σ O ln(O / m)
// and the score statistic the Pearson X² = Σ (O − m)² / m.
struct ProportionalFit {
    double g = 0.0;
    double pearson = 0.0;
};

ProportionalFit fitByProportions(int rows, int cols, const BinaryTestCounts& counts) {
    auto observed = [&](int r, int c, int y) {
        const auto& cell = counts[r * cols + c];
        return double(y == 1 ? cell.second : cell.first);
    };
    std::vector<double> m(rows * cols * 2, 1.0);
    auto at = [&](int r, int c, int y) -> double& { return m[(r * cols + c) * 2 + y]; };
    auto scale = [](double target, double current) {
        return current == 0.0 ? 0.0 : target / current;
    };
    for (int sweep = 0; sweep < 20000; ++sweep) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const double f =
                    scale(observed(r, c, 0) + observed(r, c, 1), at(r, c, 0) + at(r, c, 1));
                at(r, c, 0) *= f;
                at(r, c, 1) *= f;
            }
        }
        for (int y = 0; y < 2; ++y) {
            for (int r = 0; r < rows; ++r) {
                double target = 0.0, current = 0.0;
                for (int c = 0; c < cols; ++c) target += observed(r, c, y), current += at(r, c, y);
                for (int c = 0; c < cols; ++c) at(r, c, y) *= scale(target, current);
            }
            for (int c = 0; c < cols; ++c) {
                double target = 0.0, current = 0.0;
                for (int r = 0; r < rows; ++r) target += observed(r, c, y), current += at(r, c, y);
                for (int r = 0; r < rows; ++r) at(r, c, y) *= scale(target, current);
            }
        }
    }
    ProportionalFit fit;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            for (int y = 0; y < 2; ++y) {
                const double o = observed(r, c, y), e = at(r, c, y);
                if (o > 0) fit.g += 2.0 * o * std::log(o / e);
                if (e > 0) fit.pearson += (o - e) * (o - e) / e;
            }
        }
    }
    return fit;
}

LogisticFit fitMainEffects(const BinaryCellCounts& cells) {
    const LogisticTable table = makeLogisticTable(cells);
    return fitLogisticModel(table, coDominantDesign(table, true, true));
}

TEST(LogisticFit, EpistasisTestsMatchTheProportionalFit) {
    struct Case {
        const char* what;
        std::uint16_t rows, cols;
        BinaryTestCounts counts;
    };
    const std::vector<Case> cases = {
        {"2 x 2", 2, 2, {{10, 20}, {30, 15}, {12, 12}, {40, 22}}},
        {"3 x 3",
         3,
         3,
         {{40, 10}, {30, 20}, {5, 9}, {22, 25}, {18, 30}, {9, 4}, {3, 8}, {6, 2}, {11, 11}}},
        {"empty cell inside the table",
         3,
         3,
         {{12, 3}, {0, 0}, {7, 7}, {20, 5}, {4, 6}, {9, 11}, {1, 2}, {30, 30}, {8, 1}}},
        {"empty row removed",
         3,
         3,
         {{12, 3}, {5, 5}, {7, 7}, {0, 0}, {0, 0}, {0, 0}, {1, 2}, {30, 30}, {8, 1}}},
        {"empty column removed",
         3,
         3,
         {{12, 3}, {0, 0}, {7, 17}, {20, 5}, {0, 0}, {9, 11}, {1, 2}, {0, 0}, {8, 1}}},
        {"cell without affected subjects", 2, 2, {{10, 0}, {10, 10}, {10, 10}, {10, 12}}},
        {"4 x 4, larger than the inline storage",
         4,
         4,
         {{40, 10},
          {30, 20},
          {5, 9},
          {12, 14},
          {22, 25},
          {18, 30},
          {9, 4},
          {7, 7},
          {3, 8},
          {6, 2},
          {11, 11},
          {20, 5},
          {8, 8},
          {9, 3},
          {2, 6},
          {15, 15}}},
    };
    for (const Case& c : cases) {
        const BinaryCellCounts cells = makeTestCells(c.rows, c.cols, c.counts);
        const ProportionalFit reference = fitByProportions(c.rows, c.cols, c.counts);
        ASSERT_GT(reference.g, 0.1) << c.what;
        EXPECT_NEAR(epistasisStatistic(cells, true), reference.g, 1e-9 * reference.g) << c.what;
        EXPECT_NEAR(epistasisStatistic(cells, false), reference.pearson, 1e-9 * reference.pearson)
            << c.what;
    }
}

TEST(LogisticFit, AliasedColumnsLeaveTheModel) {
    struct Case {
        const char* what;
        std::uint16_t rows, cols;
        BinaryTestCounts counts;
        std::vector<std::uint16_t> columns;
    };
    const std::vector<Case> cases = {
        // The row and column indicators coincide on the two diagonal cells.
        {"2 x 2 diagonal", 2, 2, {{10, 5}, {0, 0}, {0, 0}, {4, 8}}, {0, 1}},
        {"3 x 3 diagonal",
         3,
         3,
         {{10, 5}, {0, 0}, {0, 0}, {0, 0}, {6, 6}, {0, 0}, {0, 0}, {0, 0}, {4, 8}},
         {0, 1, 2}},
        // Row 2 holds only cell (2, 2): its column indicator is the row indicator.
        {"block plus a corner cell",
         3,
         3,
         {{10, 20}, {30, 15}, {0, 0}, {12, 12}, {40, 22}, {0, 0}, {0, 0}, {0, 0}, {7, 3}},
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const LogisticFit fit = fitMainEffects(makeTestCells(c.rows, c.cols, c.counts));
        EXPECT_EQ(std::vector<std::uint16_t>(fit.columns.begin(), fit.columns.end()), c.columns)
            << c.what;
    }
    // The diagonal tables are fitted exactly; the corner cell adds nothing to the 2 × 2 block.
    EXPECT_LT(epistasisStatistic(makeTestCells(2, 2, cases[0].counts), true), 1e-9);
    EXPECT_LT(epistasisStatistic(makeTestCells(3, 3, cases[1].counts), true), 1e-9);
    const double block = fitByProportions(2, 2, {{10, 20}, {30, 15}, {12, 12}, {40, 22}}).g;
    EXPECT_NEAR(epistasisStatistic(makeTestCells(3, 3, cases[2].counts), true), block,
                1e-9 * block);
}

// The sums over a design's non-zero values only: each row's and each column's listed entries are
// exactly those that are not 0, in order, for both codings, with and without an empty cell.
TEST(LogisticFit, DesignsListTheirNonZeroValuesByRowAndByColumn) {
    const std::vector<BinaryTestCounts> tables = {
        {{10, 5}, {3, 4}, {2, 2}, {7, 9}, {4, 8}, {1, 1}, {5, 5}, {6, 2}, {2, 3}},
        {{10, 5}, {3, 4}, {2, 2}, {7, 9}, {0, 0}, {1, 1}, {5, 5}, {6, 2}, {2, 3}},
    };
    for (const BinaryTestCounts& counts : tables) {
        const LogisticTable table = makeLogisticTable(makeTestCells(3, 3, counts));
        for (const AdjustOption option : {AdjustOption::CoDominant, AdjustOption::Additive}) {
            const LogisticDesign design = adjustmentDesign(table, option, true, true);
            std::vector<std::uint16_t> rowColumns, rowEnds, columnRows, columnEnds;
            for (std::size_t s = 0; s < design.rows; ++s) {
                for (std::size_t t = 0; t < design.cols; ++t) {
                    if (design.at(s, t) != 0.0) rowColumns.push_back(std::uint16_t(t));
                }
                rowEnds.push_back(std::uint16_t(rowColumns.size()));
            }
            for (std::size_t t = 0; t < design.cols; ++t) {
                for (std::size_t s = 0; s < design.rows; ++s) {
                    if (design.at(s, t) != 0.0) columnRows.push_back(std::uint16_t(s));
                }
                columnEnds.push_back(std::uint16_t(columnRows.size()));
            }
            const auto listed = [](const auto& buffer) {
                return std::vector<std::uint16_t>(buffer.begin(), buffer.end());
            };
            EXPECT_EQ(listed(design.rowColumns), rowColumns);
            EXPECT_EQ(listed(design.rowEnds), rowEnds);
            EXPECT_EQ(listed(design.columnRows), columnRows);
            EXPECT_EQ(listed(design.columnEnds), columnEnds);
            ASSERT_GE(design.everyIndex.size(), std::max(design.rows, design.cols));
            for (std::size_t k = 0; k < design.everyIndex.size(); ++k) {
                EXPECT_EQ(design.everyIndex[k], k);
            }
        }
    }
}

TEST(LogisticFit, MainEffectsFitATableWithOneEmptyCellExactly) {
    const BinaryCellCounts cells = makeTestCells(2, 2, {{10, 5}, {0, 0}, {7, 9}, {4, 8}});
    EXPECT_LT(epistasisStatistic(cells, true), 1e-9);
    EXPECT_LT(epistasisStatistic(cells, false), 1e-9);
}

TEST(LogisticFit, StopsAfterTwentyFivePasses) {
    // Row 0 has no affected subject: its fitted values keep falling towards 0 and the deviance
    // keeps changing by more than 1e-8 relative to |dev| + 0.1.
    const BinaryCellCounts cells = makeTestCells(2, 2, {{18, 0}, {25, 0}, {17, 19}, {23, 16}});
    const LogisticFit fit = fitMainEffects(cells);
    EXPECT_EQ(fit.passes, 25u);
    ASSERT_TRUE(std::isfinite(fit.dev));
    EXPECT_EQ(epistasisStatistic(cells, true), fit.dev);
}

TEST(LogisticFit, BreakdownAndUndefinedFitsGiveZero) {
    // Completely separated: the second pass drives fitted values to exactly 1 and the fit to NaN.
    const BinaryCellCounts separated = makeTestCells(2, 2, {{100, 0}, {100, 0}, {5, 5}, {3, 7}});
    EXPECT_TRUE(std::isnan(fitMainEffects(separated).dev));
    const std::vector<BinaryCellCounts> tables = {
        separated, makeTestCells(2, 2, {{0, 0}, {0, 0}, {0, 0}, {6, 9}}),  // a single retained cell
        makeTestCells(2, 2, {{10, 0}, {3, 0}, {0, 0}, {6, 0}}),            // no affected subject
        makeTestCells(2, 2, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}),             // no subject
    };
    for (const BinaryCellCounts& cells : tables) {
        EXPECT_EQ(epistasisStatistic(cells, true), 0.0);
        EXPECT_EQ(epistasisStatistic(cells, false), 0.0);
    }
}

}  // namespace
}  // namespace zovek
