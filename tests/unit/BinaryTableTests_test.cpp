// Score and likelihood ratio tests of whole binary genotype tables against the Pearson and G
// statistics computed from the expected counts of the 2 × cells table.
#include "stats/BinaryTableTests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "BinaryTestCells.hpp"
#include "stats/BinaryCellCounts.hpp"

namespace zovek {
namespace {

// Pearson X² = Σ (O − E)² / E and G² = 2 Σ O ln(O / E) over both status rows, with the expected
// counts E = cell total × status total / N.
struct ExpectedCountStatistics {
    double pearson = 0.0;
    double g = 0.0;
};

ExpectedCountStatistics fromExpectedCounts(const BinaryTestCounts& counts) {
    double totals[2] = {0.0, 0.0};
    for (const auto& c : counts) {
        totals[0] += c.first;
        totals[1] += c.second;
    }
    const double n = totals[0] + totals[1];
    ExpectedCountStatistics s;
    for (const auto& c : counts) {
        const double observed[2] = {double(c.first), double(c.second)};
        const double cellTotal = observed[0] + observed[1];
        for (int status = 0; status < 2; ++status) {
            const double expected = cellTotal * totals[status] / n;
            if (expected == 0.0) continue;
            s.pearson += (observed[status] - expected) * (observed[status] - expected) / expected;
            if (observed[status] > 0)
                s.g += 2.0 * observed[status] * std::log(observed[status] / expected);
        }
    }
    return s;
}

TEST(BinaryTableTests, MatchPearsonAndGFromExpectedCounts) {
    struct Case {
        std::uint16_t rows, cols;
        BinaryTestCounts counts;
    };
    const std::vector<Case> cases = {
        {1, 3, {{30, 10}, {10, 20}, {20, 20}}},
        {1, 3, {{5, 9}, {0, 0}, {17, 3}}},
        {1, 2, {{1000, 1}, {3, 2000}}},
        {3, 3, {{12, 3}, {0, 0}, {7, 7}, {20, 5}, {4, 0}, {9, 11}, {1, 2}, {30, 30}, {8, 1}}},
        {1,
         12,
         {{12, 3},
          {0, 0},
          {7, 7},
          {20, 5},
          {4, 0},
          {9, 11},
          {1, 2},
          {30, 30},
          {8, 1},
          {5, 5},
          {0, 9},
          {3, 4}}},
    };
    for (const Case& c : cases) {
        const BinaryCellCounts cells = makeTestCells(c.rows, c.cols, c.counts);
        const ExpectedCountStatistics reference = fromExpectedCounts(c.counts);
        EXPECT_NEAR(scoreOfTable(cells), reference.pearson, 1e-12 * reference.pearson);
        EXPECT_NEAR(likelihoodRatioOfTable(cells), reference.g, 1e-12 * reference.g);
    }
}

TEST(BinaryTableTests, OneStatusOrNoSubjectGivesZero) {
    const std::vector<BinaryTestCounts> tables = {
        {{10, 0}, {20, 0}}, {{0, 4}, {0, 7}}, {{0, 0}, {0, 0}}};
    for (const BinaryTestCounts& counts : tables) {
        const BinaryCellCounts cells = makeTestCells(1, 2, counts);
        EXPECT_EQ(scoreOfTable(cells), 0.0);
        EXPECT_EQ(likelihoodRatioOfTable(cells), 0.0);
    }
}

}  // namespace
}  // namespace zovek
