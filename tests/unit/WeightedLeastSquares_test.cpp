// The weighted least-squares fit: aliased columns dropped from the third on, the first two never,
// and the bordered indicator extension giving exactly the fit with that column in the design.
#include "stats/WeightedLeastSquares.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zovek {
namespace {

struct Cell {
    std::uint64_t size;
    double mean;
    std::vector<std::uint16_t> design;
};

// Loads the cells and fits them with within-cell sum of squares `SSE`.
bool fitCells(WeightedLeastSquares& fit, const std::vector<Cell>& cells, double SSE) {
    for (const Cell& cell : cells) {
        std::uint16_t* row = fit.addRow(cell.size, cell.mean);
        for (std::size_t s = 0; s < cell.design.size(); ++s) row[s] = cell.design[s];
    }
    return fit.fit(SSE);
}

// A 2 x 3 table with row and column main effects (intercept, row 1, columns 1 and 2).
std::vector<Cell> twoByThree() {
    return {{4, 1.0, {1, 0, 0, 0}}, {6, 2.5, {1, 0, 1, 0}}, {3, 2.0, {1, 0, 0, 1}},
            {5, 3.0, {1, 1, 0, 0}}, {7, 3.5, {1, 1, 1, 0}}, {2, 6.0, {1, 1, 0, 1}}};
}

std::vector<Cell> withColumn(std::vector<Cell> cells, const std::vector<std::uint16_t>& column) {
    for (std::size_t u = 0; u < cells.size(); ++u) cells[u].design.push_back(column[u]);
    return cells;
}

TEST(WeightedLeastSquares, IndicatorExtensionEqualsTheFitWithThatColumn) {
    const std::vector<std::uint8_t> flag = {0, 0, 0, 0, 1, 1};
    WeightedLeastSquares base(6, 4);
    ASSERT_TRUE(fitCells(base, twoByThree(), 7.5));
    double SSE_extended = 0.0, beta = 0.0;
    ASSERT_TRUE(base.extend(flag.data(), SSE_extended, beta));

    WeightedLeastSquares full(6, 5);
    ASSERT_TRUE(fitCells(full, withColumn(twoByThree(), {0, 0, 0, 0, 1, 1}), 7.5));
    EXPECT_EQ(full.dimred(), 5u);
    EXPECT_EQ(SSE_extended, full.SSE_red());
    EXPECT_LT(SSE_extended, base.SSE_red());
    // The base model is untouched by an extension.
    double again = 0.0;
    ASSERT_TRUE(base.extend(flag.data(), again, beta));
    EXPECT_EQ(again, SSE_extended);

    // Saturating the table: six coefficients for six cells leave only the within-cell SSE.
    WeightedLeastSquares saturated(6, 5);
    ASSERT_TRUE(fitCells(saturated, withColumn(twoByThree(), {0, 0, 0, 0, 1, 0}), 7.5));
    ASSERT_TRUE(
        saturated.extend(std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1}.data(), SSE_extended, beta));
    EXPECT_NEAR(SSE_extended, 7.5, 1e-12);
}

TEST(WeightedLeastSquares, AliasedColumnsAreDroppedFromTheThirdOn) {
    WeightedLeastSquares base(6, 4);
    ASSERT_TRUE(fitCells(base, twoByThree(), 7.5));
    // Column 4 repeats column 2: dropped, and the fit is the one without it.
    WeightedLeastSquares repeated(6, 5);
    ASSERT_TRUE(fitCells(repeated, withColumn(twoByThree(), {0, 1, 0, 0, 1, 0}), 7.5));
    EXPECT_EQ(repeated.dimred(), 4u);
    EXPECT_EQ(repeated.SSE_red(), base.SSE_red());
    // An indicator that the kept columns already span is aliased.
    double SSE_extended = 0.0, beta = 0.0;
    EXPECT_FALSE(
        base.extend(std::vector<std::uint8_t>{0, 0, 0, 1, 1, 1}.data(), SSE_extended, beta));

    // A constant second column is never dropped: the fit has no solution.
    WeightedLeastSquares constant(3, 2);
    EXPECT_FALSE(fitCells(constant, {{4, 1.0, {1, 1}}, {5, 2.0, {1, 1}}, {6, 3.0, {1, 1}}}, 1.0));
    WeightedLeastSquares empty(3, 2);
    EXPECT_FALSE(empty.fit(0.0));
}

TEST(WeightedLeastSquares, LargeDesignsSpillToTheHeapWithTheSameResult) {
    // Twelve cells of a 4 x 3 table with co-dominant main effects (six columns): the fitted
    // cell means of an additive table are exact, leaving the within-cell SSE.
    std::vector<Cell> cells;
    for (std::uint16_t r = 0; r < 4; ++r) {
        for (std::uint16_t c = 0; c < 3; ++c) {
            cells.push_back({static_cast<std::uint64_t>(2 + r + c),
                             1.0 + 2.0 * r + 0.5 * c,
                             {1, r == 1, r == 2, r == 3, c == 1, c == 2}});
        }
    }
    WeightedLeastSquares fit(12, 6);
    ASSERT_TRUE(fitCells(fit, cells, 3.0));
    EXPECT_EQ(fit.dimfull(), 12u);
    EXPECT_EQ(fit.dimred(), 6u);
    EXPECT_NEAR(fit.SSE_red(), 3.0, 1e-12);
}

}  // namespace
}  // namespace zovek
