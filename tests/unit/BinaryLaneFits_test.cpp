// The logistic fits and tests written once over lane types: with two tables side by side in one
// vector, each lane must stop at its own pass and end with the very bits of its table's own
// fit; and the binary block kernel on fixtures built to reach the cases the lane kernels treat
// apart: perfect separation, aliased design columns, ranking ties on the threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BinaryTestCells.hpp"
#include "app/RunSettings.hpp"
#include "stats/BinaryAdjustedPair.hpp"
#include "stats/BinaryEpistasis.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/HouseholderProjection.hpp"
#include "stats/LogisticFit.hpp"
#include "stats/LogisticTable.hpp"
#include "stats/engine/binary/BinaryBlockKernel.hpp"

namespace zovek {
namespace {

// Checks that the lane-wise fits and tests give, to the last bit, the numbers of the same work
// done one table or trait at a time. The first tests put two tables in one vector and compare each
// lane with the scalar fit, and compare the ways of projecting a cell's indicator. The fixture
// tests build small studies in the shared settings and tables, run the block kernel and compare it
// with BinaryTestStat, so settings must be in place before a comparison starts. The memcmp
// comparison tells 0.0 from -0.0 and accepts NaNs of equal bits, unlike ==.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two tables per vector: the lane types a vector version of the fits supplies, here for the
// baseline's 16-byte vectors.
using Pair = double __attribute__((vector_size(16)));
using PairMask = std::int64_t __attribute__((vector_size(16)));

// Passed as the template argument of the fits, where ScalarLanes serves a single table. A mask
// lane is 0 for false and -1, with all bits set, for true, as vector comparisons give it; the
// bitwise operations below rely on that.
struct TwoLanes {
    using Value = Pair;
    using Mask = PairMask;
    template <typename T, std::size_t N>
    using Buffer = InlineBuffer<T, N>;
    // Chooses lane by lane between two values that are both already computed, so the side a lane
    // does not take may hold anything, even a NaN.
    static Pair select(PairMask mask, Pair yes, Pair no) { return mask ? yes : no; }
    static bool any(PairMask mask) { return mask[0] != 0 || mask[1] != 0; }
    static bool none(PairMask mask) { return !any(mask); }
    // Needs full masks because it works on bits: -1 & ~-1 is 0, but a lane of `without` holding 1
    // would leave -1 & ~1 = -2, which still counts as true.
    static PairMask andNot(PairMask mask, PairMask without) { return mask & ~without; }
    // An inactive lane keeps x unchanged, so no logarithm overwrites the value of a lane that is
    // masked out. Calling std::log per lane keeps the result of one lane independent of its
    // neighbour.
    static Pair log(Pair x, PairMask active) {
        for (int k = 0; k < 2; ++k) x[k] = active[k] ? std::log(x[k]) : x[k];
        return x;
    }
    // Works in place with one mask for all n vectors: an inactive lane keeps its old values in
    // every one of them.
    static void expOfEach(Pair* values, PairMask active, std::size_t n) {
        for (std::size_t s = 0; s < n; ++s) {
            for (int k = 0; k < 2; ++k) {
                if (active[k] != 0) values[s][k] = std::exp(values[s][k]);
            }
        }
    }
    // Takes a mask per vector, unlike expOfEach, so one lane can be replaced by its logarithm in
    // one entry and left alone in the next.
    static void logOfEach(Pair* values, const PairMask* taken, std::size_t n) {
        for (std::size_t s = 0; s < n; ++s) values[s] = log(values[s], taken[s]);
    }
    static Pair sqrt(Pair x) { return Pair{std::sqrt(x[0]), std::sqrt(x[1])}; }
    static Pair abs(Pair x) { return Pair{std::fabs(x[0]), std::fabs(x[1])}; }
    // x - x is 0 for a finite lane and NaN for an infinite or NaN lane, and NaN == 0.0 is false.
    // This holds only under IEEE arithmetic; a build that assumes finite math could fold the test
    // to true.
    static PairMask finite(Pair x) { return x - x == 0.0; }
};

// Two tables of the same cell sizes (so one design) side by side.
struct TwoTables {
    LogisticTable first, second;
    Pair affected[kSmallCells], unaffected[kSmallCells], succesfractions[kSmallCells];
    // One plain number per cell rather than a Pair: both lanes share the cell sizes, which is also
    // why one design can serve them both.
    double totals[kSmallCells];
    // Refers to the arrays above, inside this same object, so a copied or moved TwoTables would
    // have cells that still point into the old one. The tests build it in place and pass it by
    // reference.
    LogisticCells<TwoLanes> cells;

    // Lane 0 is filled from `a` and lane 1 from `b`. The two lists must have the same total in
    // every cell, for instance (40, 20) beside (60, 0), since the totals and the number of cells
    // are read from the first table alone.
    TwoTables(std::uint16_t rows, std::uint16_t cols, const BinaryTestCounts& a,
              const BinaryTestCounts& b)
        : first(makeLogisticTable(makeTestCells(rows, cols, a))),
          second(makeLogisticTable(makeTestCells(rows, cols, b))) {
        // The arrays hold kSmallCells entries and nothing here checks the bound, so a case must
        // not have more cells than that.
        for (std::size_t s = 0; s < first.size(); ++s) {
            affected[s] = Pair{double(first.affected_vect[s]), double(second.affected_vect[s])};
            unaffected[s] =
                Pair{double(first.unaffected_vect[s]), double(second.unaffected_vect[s])};
            succesfractions[s] =
                Pair{first.succesfractions_vect[s], second.succesfractions_vect[s]};
            totals[s] = double(first.totals_vect[s]);
        }
        cells.K = first.size();
        cells.affected = affected;
        cells.unaffected = unaffected;
        cells.succesfractions = succesfractions;
        cells.totals = totals;
        cells.affected_amount = Pair{double(first.affected_amount), double(second.affected_amount)};
        cells.unaffected_amount =
            Pair{double(first.unaffected_amount), double(second.unaffected_amount)};
    }
    const LogisticTable& table(int lane) const { return lane == 0 ? first : second; }
};

// List `a` becomes lane 0 and `b` lane 1. A new case must keep the cell sums of the two lists
// equal, position by position.
struct FitCase {
    const char* name;
    std::uint16_t rows, cols;
    BinaryTestCounts a, b;  // (unaffected, affected) per cell, the same cell sizes
};

// A mild table that converges in a few passes beside one that does not: perfect separation
// (cells of one status only), an aliased column (cells on the diagonal only), an empty cell.
const std::vector<FitCase> kFitCases = {
    {"mild beside separated",
     3,
     3,
     {{40, 20}, {30, 15}, {5, 5}, {30, 20}, {25, 10}, {6, 4}, {8, 2}, {4, 3}, {1, 2}},
     {{60, 0}, {45, 0}, {10, 0}, {50, 0}, {0, 35}, {0, 10}, {0, 10}, {0, 7}, {0, 3}}},
    {"mild beside nearly separated",
     2,
     3,
     {{20, 10}, {15, 15}, {10, 12}, {12, 6}, {9, 9}, {4, 8}},
     {{30, 0}, {29, 1}, {22, 0}, {0, 18}, {1, 17}, {0, 12}}},
    {"diagonal cells: an aliased column",
     2,
     2,
     {{30, 10}, {0, 0}, {0, 0}, {12, 20}},
     {{39, 1}, {0, 0}, {0, 0}, {2, 30}}},
    {"an empty inner cell",
     3,
     3,
     {{20, 20}, {10, 15}, {3, 2}, {15, 10}, {0, 0}, {4, 4}, {2, 3}, {5, 1}, {2, 2}},
     {{40, 0}, {25, 0}, {5, 0}, {25, 0}, {0, 0}, {8, 0}, {0, 5}, {0, 6}, {0, 4}}},
};

TEST(BinaryLaneFits, EachLaneStopsAtItsOwnPassWithTheBitsOfItsOwnFit) {
    // Records whether some case made the lanes stop at different passes. Without it the test could
    // succeed on tables that all converge together, and the freezing of a finished lane would go
    // unchecked.
    bool passesDiffered = false;
    for (const FitCase& c : kFitCases) {
        const TwoTables tables(c.rows, c.cols, c.a, c.b);
        for (const AdjustOption adjust : {AdjustOption::CoDominant, AdjustOption::Additive}) {
            // Built from the first table but used for both lanes and for both scalar fits, which
            // the equal cell sizes allow.
            const LogisticDesign design = adjustmentDesign(tables.first, adjust, true, true);
            ASSERT_GE(design.cols, 2u) << c.name;
            // Both lanes start active: -1 is the true value of a mask lane.
            const LogisticFitLanes<TwoLanes> lanes =
                fitLogisticLanes(tables.cells, design, PairMask{-1, -1});
            passesDiffered = passesDiffered || lanes.passes[0] != lanes.passes[1];
            for (int lane = 0; lane < 2; ++lane) {
                const std::string what = std::string(c.name) + ", lane " + std::to_string(lane);
                const LogisticTable& table = tables.table(lane);
                const LogisticFit one = fitLogisticModel(table, design);
                EXPECT_TRUE(sameBits(lanes.dev[lane], one.dev)) << what;
                EXPECT_EQ(lanes.passes[lane], one.passes) << what;
                // The lane fit marks the aliased columns, while the scalar fit lists the columns
                // it kept. Counting the unmarked ones makes the two comparable; in the diagonal
                // case this shows that a lane drops as many columns as the scalar fit.
                std::size_t kept = 0;
                for (std::size_t t = 0; t < design.cols; ++t) kept += lanes.aliased[t][lane] == 0;
                EXPECT_EQ(kept, one.columns.size()) << what;
                for (std::size_t s = 0; s < table.size(); ++s) {
                    EXPECT_TRUE(sameBits(lanes.fitted_vect[s][lane], one.fitted_vect[s])) << what;
                    EXPECT_TRUE(sameBits(lanes.weights_vect[s][lane], one.weights_vect[s])) << what;
                }
                // The same fit feeds both forms of the epistasis test, so a difference in one form
                // alone points to the test and not to the fit.
                for (const bool likelihoodRatio : {true, false}) {
                    // Evaluated for the two lanes together and below for one table, each from its
                    // own fitted values and deviance; the bits can agree only if the operations
                    // run in the same order in both.
                    const Pair both = epistasisOfFit(tables.cells, lanes.fitted_vect.data(),
                                                     lanes.dev, likelihoodRatio);
                    const LogisticTableCells counts(table);
                    const double alone = epistasisOfFit(counts.cells(), one.fitted_vect.data(),
                                                        one.dev, likelihoodRatio);
                    EXPECT_TRUE(sameBits(both[lane], alone)) << what;
                }
            }
        }
    }
    EXPECT_TRUE(passesDiffered);
}

// The projection of one cell's indicator against that of the indicator vector itself and that of
// all cells' indicators at once, bit for bit, on weights that make the weighted factor's entries
// ordinary, zero, tiny, or not finite (where the single-row sum must fall back on the full one).
TEST(BinaryLaneFits, ProjectionOfOneCellIsThatOfItsIndicator) {
    const LogisticTable table = makeLogisticTable(makeTestCells(
        3, 3, {{40, 20}, {30, 15}, {5, 5}, {30, 20}, {25, 10}, {6, 4}, {8, 2}, {4, 3}, {1, 2}}));
    const double nan = std::nan("");
    const double infinity = HUGE_VAL;
    // One hand-set weight per cell of the 3 x 3 table, in place of weights from a fit, so that the
    // special values surely reach the projection. 5e-324 is the smallest positive double.
    const std::vector<std::pair<const char*, std::vector<double>>> weightCases = {
        {"ordinary", {13.3, 11.25, 2.5, 12.0, 7.14, 2.4, 1.6, 1.71, 0.67}},
        {"a zero weight", {13.3, 0.0, 2.5, 12.0, 7.14, 2.4, 1.6, 1.71, 0.67}},
        {"tiny weights", {1e-300, 11.25, 2.5, 1e-160, 7.14, 2.4, 1.6, 1.71, 5e-324}},
        {"a NaN weight", {13.3, 11.25, 2.5, 12.0, nan, 2.4, 1.6, 1.71, 0.67}},
        {"an infinite weight", {13.3, 11.25, infinity, 12.0, 7.14, 2.4, 1.6, 1.71, 0.67}},
    };
    for (const AdjustOption adjust : {AdjustOption::CoDominant, AdjustOption::Additive}) {
        for (const auto& [adjustFirst, adjustSecond] :
             std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, true}}) {
            const LogisticDesign design = adjustmentDesign(table, adjust, adjustFirst, adjustSecond);
            // The projection takes a list of design columns; here it is the identity 0, 1, ..., so
            // the whole design is used and no column is left out as aliased.
            std::vector<std::uint16_t> columns(design.cols);
            for (std::size_t t = 0; t < design.cols; ++t) columns[t] = std::uint16_t(t);
            for (const auto& [name, weights] : weightCases) {
                const HouseholderProjection<ScalarLanes> projection(design, columns.data(),
                                                                    columns.size(), weights.data());
                // Every row at once (solved side by side) and, below, each row alone.
                std::vector<std::uint16_t> rows(design.rows);
                for (std::size_t row = 0; row < design.rows; ++row) rows[row] = std::uint16_t(row);
                // Row-major square: the result for the indicator of cell `row` starts at row *
                // design.rows, and the entry for cell s follows s places later.
                std::vector<double> together(design.rows * design.rows);
                projection.orthogonalPartsOfRows(rows.data(), rows.size(), together.data());
                for (std::size_t row = 0; row < design.rows; ++row) {
                    std::vector<double> indicator(design.rows, 0.0), full(design.rows),
                        single(design.rows);
                    // The vector is zero except for this cell, so the general orthogonalPart does
                    // in full what orthogonalPartOfRow does from the row number alone.
                    indicator[row] = 1.0;
                    projection.orthogonalPart(indicator.data(), full.data());
                    projection.orthogonalPartOfRow(row, single.data());
                    for (std::size_t s = 0; s < design.rows; ++s) {
                        // Stands before the NaN exception below, so the joint and the single-row
                        // results must agree even in the bits of their NaNs.
                        ASSERT_TRUE(sameBits(together[row * design.rows + s], single[s]))
                            << name << ", design of " << design.cols << " columns, row " << row
                            << ", entry " << s << " among all rows";
                        // Every NaN is the same to the tests that read these values.
                        if (std::isnan(full[s]) && std::isnan(single[s])) continue;
                        // Reached also when just one of the two is NaN, and then it fails: the
                        // exception above covers a NaN on both sides and nothing else.
                        ASSERT_TRUE(sameBits(full[s], single[s]))
                            << name << ", design of " << design.cols << " columns, row " << row
                            << ", entry " << s << ": " << full[s] << " against " << single[s];
                    }
                }
            }
        }
    }
}

TEST(BinaryLaneFits, AdjustedTestsOfTwoLanesAreThoseOfEachTable) {
    for (const FitCase& c : kFitCases) {
        const TwoTables tables(c.rows, c.cols, c.a, c.b);
        const LogisticDesign design =
            adjustmentDesign(tables.first, AdjustOption::CoDominant, true, false);
        const LogisticFitLanes<TwoLanes> lanes =
            fitLogisticLanes(tables.cells, design, PairMask{-1, -1});
        // Lists every design column, because the two-lane call takes one column list for both
        // lanes and cannot drop a column for one of them.
        std::vector<std::uint16_t> columns;
        for (std::uint16_t t = 0; t < design.cols; ++t) columns.push_back(t);
        // With more columns than cells the columns cannot be linearly independent, so a list of
        // all of them is no valid basis and the case is passed over.
        if (design.cols > tables.cells.K) continue;
        const AdjustedTests<TwoLanes> both = adjustedTestsOfFit(
            tables.cells, design, columns.data(), columns.size(), lanes.fitted_vect.data(),
            lanes.weights_vect.data(), 3, 2.705543454095404);
        for (int lane = 0; lane < 2; ++lane) {
            const LogisticFit one = fitLogisticModel(tables.table(lane), design);
            // The scalar fit dropped a column in this lane, so its test would use a shorter list
            // than the two-lane call did, and the results would not be comparable.
            if (one.columns.size() != design.cols) continue;  // the lane kernels leave these
            const LogisticTableCells counts(tables.table(lane));
            const AdjustedTests<ScalarLanes> alone = adjustedTestsOfFit(
                counts.cells(), design, one.columns.data(), one.columns.size(),
                one.fitted_vect.data(), one.weights_vect.data(), 3, 2.705543454095404);
            const std::string what = std::string(c.name) + ", lane " + std::to_string(lane);
            EXPECT_TRUE(sameBits(both.test_H[lane], alone.test_H)) << what;
            EXPECT_TRUE(sameBits(both.test_L[lane], alone.test_L)) << what;
            EXPECT_TRUE(sameBits(both.statistic[lane], alone.statistic)) << what;
            for (std::size_t l = 0; l < tables.cells.K; ++l) {
                // Compared as true or false, since a true lane of a vector mask is -1 while the
                // scalar mask may represent true by another nonzero value.
                EXPECT_EQ(both.higher[l][lane] != 0, alone.higher[l] != 0) << what;
                EXPECT_EQ(both.lower[l][lane] != 0, alone.lower[l] != 0) << what;
            }
        }
    }
}

// ---- The block kernel on hand-made studies -------------------------------------------------

using Trait = std::vector<std::uint16_t>;

class BinaryLaneKernelFixtures : public ::testing::Test {
  protected:
    // The settings and tables outlive a single test, so they are reset before and after each one;
    // otherwise an option set here could change the result of a later test.
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
    }
    void TearDown() override {
        settings = RunSettings{};
        tables = InputTables{};
    }

    // Two markers of three codes over `subjects` subjects (marker 1 with some missing codes) and
    // lanes: the trait (affected exactly where marker 0 has code 2: perfect separation), the
    // same with one subject flipped, and rotations of it (separation lost to different degrees).
    std::vector<Trait> separatedStudy(std::size_t subjects) {
        GenotypeColumn first(subjects), second(subjects);
        // Marker 0 cycles 0, 1, 2 and marker 1 changes every third subject, so nine subjects in a
        // row meet all nine code pairs. Marker 1 is missing at subjects 0, 11, 22 and so on, which
        // spreads the gaps over the cells.
        for (std::size_t s = 0; s < subjects; ++s) {
            first[s] = static_cast<GenotypeCode>(s % 3);
            second[s] = s % 11 == 0 ? kMissingGenotype : static_cast<GenotypeCode>((s / 3) % 3);
        }
        tables.snp_matrix = {first, second};
        tables.dimension_vect = {3, 3};
        tables.snp_names = {"a", "b"};
        Trait trait(subjects);
        for (std::size_t s = 0; s < subjects; ++s) trait[s] = first[s] == 2 ? 1 : 0;
        tables.binary_diagnostic_vect = trait;
        // One pair of totals serves all the lanes: the swap and the rotations below only reorder
        // the statuses, so the number of affected subjects stays the same, 30 of 90 or 40 of 120.
        // A lane with another number would get a wrong expected value.
        tables.affected_amount = 0;
        for (auto status : trait) tables.affected_amount += status == 1;
        tables.unaffected_amount = subjects - tables.affected_amount;
        std::vector<Trait> lanes = {trait};
        Trait flipped = trait;
        // Subject 2 (code 2, affected) and subject 3 (code 0, unaffected) exchange statuses, which
        // breaks the separation at marker 0 without changing the totals.
        std::swap(flipped[2], flipped[3]);
        lanes.push_back(flipped);
        for (std::size_t shift = 1; lanes.size() < 12; shift += 3) {
            Trait rotated(subjects);
            for (std::size_t s = 0; s < subjects; ++s) rotated[(s + shift) % subjects] = trait[s];
            lanes.push_back(rotated);
        }
        return lanes;
    }

    // Every kernel version against the statistic on every lane, for the pairs (0, 1), (1, 0)
    // and (0, 0) (identical markers: aliased columns in every lane).
    void expectKernelsMatch(const std::vector<Trait>& lanes, const std::string& what, bool adjusted,
                            bool adjustFirst = true, bool adjustSecond = true) {
        // The block has one column per lane and takes its length from the first, so all traits
        // must have the same number of subjects.
        BinaryTraitBlock block(lanes[0].size(), lanes.size());
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) block.setLane(lane, lanes[lane]);
        for (const InstructionSet set : supportedInstructionSets()) {
            // Gets the tables and the instruction set but no settings, and the statistic below
            // gets none either. The caller must therefore set the options before this helper runs,
            // and both sides then work under the same ones.
            const BinaryBlockKernel kernel(tables, set);
            for (const auto& [i, j] : {std::pair<int, int>{0, 1}, {1, 0}, {0, 0}}) {
                std::vector<double> out(lanes.size());
                if (adjusted) {
                    kernel.adjustedPair(block, i, j, adjustFirst, adjustSecond, out.data());
                } else {
                    kernel.pair(block, i, j, out.data());
                }
                for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
                    const auto& m = tables.snp_matrix;
                    // The reference value comes from one trait at a time, with the genotype
                    // columns in the order of the pair. The cell dimensions are fixed at 3 by 3,
                    // so a study with other dimensions could not use this helper.
                    const double expected =
                        adjusted ? BinaryTestStat::computeBinary2DAdjust(
                                       lanes[lane], m[i], m[j], 3, 3, adjustFirst, adjustSecond,
                                       tables.affected_amount, tables.unaffected_amount, false)
                                 : BinaryTestStat::computeBinary2DTestStat(
                                       lanes[lane], m[i], m[j], 3, 3, tables.affected_amount,
                                       tables.unaffected_amount, false);
                    EXPECT_TRUE(sameBits(out[lane], expected))
                        << what << ", " << instructionSetName(set) << ", pair " << i << "," << j
                        << ", lane " << lane << ": kernel " << out[lane] << ", statistic "
                        << expected;
                }
            }
        }
    }
};

TEST_F(BinaryLaneKernelFixtures, EpistasisUnderPerfectSeparation) {
    // With 90 subjects the first trait is affected exactly at code 2 of marker 0, so cells of the
    // pair hold one status only and fitted probabilities are driven towards 0 and 1.
    const std::vector<Trait> lanes = separatedStudy(90);
    for (const TestTypeOption test : {TestTypeOption::LikelihoodRatio, TestTypeOption::Score}) {
        settings.mainModeOption = MainModeOption::TraditionalMode;
        settings.hypothesisOption = HypothesisOption::Epistasis;
        settings.testTypeOption = test;
        expectKernelsMatch(lanes, "epistasis", false);
    }
}

TEST_F(BinaryLaneKernelFixtures, AdjustedPairsUnderPerfectSeparationAndAliasedColumns) {
    const std::vector<Trait> lanes = separatedStudy(120);
    settings.mainModeOption = MainModeOption::HloMode;
    settings.generationOption = GenerationOption::OneCellApproach;
    for (const AdjustOption adjust : {AdjustOption::CoDominant, AdjustOption::Additive}) {
        settings.adjustOption = adjust;
        // The sizes lie on either side of the cells of pair (0, 1), which hold 12 or 13 subjects
        // once the missing codes are gone. In pair (0, 0) the three diagonal cells hold 40 each,
        // above both sizes, and the rest are empty.
        for (const std::uint16_t minGroup : {2, 15}) {
            settings.minGroupSizeParam = minGroup;
            expectKernelsMatch(lanes, "adjusted both", true, true, true);
            expectKernelsMatch(lanes, "adjusted first", true, true, false);
            expectKernelsMatch(lanes, "adjusted second", true, false, true);
        }
    }
}

// Cells of equal ratio in different rows and columns, and units whose midpoint falls exactly on
// the threshold with target 0.5 (a unit both walks take ends 'L').
TEST_F(BinaryLaneKernelFixtures, RankingTiesAndMidpointsOnTheThreshold) {
    const std::size_t subjects = 72;
    GenotypeColumn first(subjects), second(subjects);
    for (std::size_t s = 0; s < subjects; ++s) {
        first[s] = static_cast<GenotypeCode>(s % 3);
        second[s] = static_cast<GenotypeCode>((s / 3) % 3);
    }
    tables.snp_matrix = {first, second};
    tables.dimension_vect = {3, 3};
    // 8 subjects per cell; lane traits with 0, 2, 4, 6 or 8 affected per cell, so that ratios
    // tie across cells and the unit sizes are multiples of 8.
    std::vector<Trait> lanes;
    // Each row sums to 36, half of the 72 subjects, which the fixed totals below depend on; a new
    // row must keep that sum.
    const std::vector<std::vector<int>> affectedPerCell = {
        {4, 4, 4, 4, 4, 4, 4, 4, 4}, {2, 6, 2, 6, 2, 6, 2, 6, 4}, {8, 0, 4, 4, 0, 8, 4, 4, 4},
        {6, 6, 6, 2, 2, 2, 4, 4, 4}, {8, 6, 4, 2, 0, 2, 4, 6, 4}, {0, 0, 0, 0, 8, 8, 8, 8, 4}};
    for (const auto& perCell : affectedPerCell) {
        Trait trait(subjects, 0);
        std::vector<int> seen(9, 0);
        for (std::size_t s = 0; s < subjects; ++s) {
            const int cell = first[s] * 3 + second[s];
            // Marks the first perCell[cell] subjects met in a cell as affected: with a count of 2,
            // the subjects seen when the counter reads 0 and 1 get status 1 and the other six get
            // 0.
            trait[s] = seen[cell]++ < perCell[cell] ? 1 : 0;
        }
        lanes.push_back(trait);
    }
    tables.binary_diagnostic_vect = lanes[0];
    tables.affected_amount = 36;
    tables.unaffected_amount = 36;
    settings.mainModeOption = MainModeOption::HloMode;
    settings.generationOption = GenerationOption::HloRanking;
    // Target 0.5 puts the threshold at 36 subjects. In the last trait the units are 32, 8 and 32
    // subjects, and the middle one meets 72 ≥ 2 · 32 + 8 exactly, from either end. Targets 1/9 and
    // 2/9 stand for 8 and 16 subjects, one and two whole cells, where rounding could tip the
    // comparison; 0.25 and 0.3 fall between cell boundaries.
    for (const double target : {0.5, 1.0 / 9.0, 2.0 / 9.0, 0.25, 0.3}) {
        for (const AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
            settings.targetParam = target;
            settings.analysisOption = analysis;
            expectKernelsMatch(lanes, "ranking target " + std::to_string(target), false);
        }
    }
}

}  // namespace
}  // namespace zovek
