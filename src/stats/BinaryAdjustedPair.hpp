// Pair statistic adjusted for main effects: cells labelled by one-degree-of-freedom score
// tests of their indicator added to a logistic main-effect model, then the H and L groups.
#pragma once

#include "stats/LaneInline.hpp"

#include <cstddef>
#include <cstdint>

#include "app/RunSettings.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/BinaryLabelling.hpp"
#include "stats/HouseholderProjection.hpp"
#include "stats/LogisticFitPasses.hpp"
#include "stats/LogisticTable.hpp"
#include "stats/SmallBuffer.hpp"

namespace zovek {

struct BinaryAdjustedPair {
    std::uint16_t rows = 0;        ///< retained rows of the table
    std::uint16_t cols = 0;        ///< retained columns of the table
    BinaryLabels hlo_matrix;       ///< one label per retained cell, row by row
    std::size_t modelColumns = 0;  ///< main-effect columns left after the fit
    double test_H = 0.0;
    double test_L = 0.0;
    double statistic = 0.0;  ///< the larger of test_H and test_L, test_L on a tie
};

/// Whether the adjusted statistic is defined on a design: at least two columns, the second
/// varying over the non-empty cells (a main effect with a second genotype).
bool adjustmentDesignDefined(const LogisticDesign& design);

/// Labels and group tests of a pair with the main effects of `snp1` (`adjustSnp1`) and/or
/// `snp2` (`adjustSnp2`) in the model. Cells smaller than `minGroupSize` are 'O'. A table the
/// model cannot be fitted to (one status only, a main effect without a second genotype, a
/// fit that breaks down) has only 'O' cells and statistic 0.
BinaryAdjustedPair analyseAdjustedPair(const BinaryCellCounts& cells, bool adjustSnp1,
                                       bool adjustSnp2, AdjustOption adjustOption,
                                       std::uint16_t minGroupSize, double criticalValue);

/// The per-cell labels and the group tests of every lane, from its fit of the main-effect model.
template <class Lanes>
struct AdjustedTests {
    LaneBuffer<Lanes, typename Lanes::Mask, kSmallCells> higher;  ///< per non-empty cell: 'H'
    LaneBuffer<Lanes, typename Lanes::Mask, kSmallCells> lower;   ///< per non-empty cell: 'L'
    typename Lanes::Value test_H;
    typename Lanes::Value test_L;
    typename Lanes::Value statistic;  ///< the larger of test_H and test_L, test_L on a tie
};

namespace adjusted_pair {

constexpr double kNoInformation = 1e-24;

template <class Lanes>
struct ScoreTest {
    typename Lanes::Value score;
    typename Lanes::Value info;
};

/// Score and information of adding each of `count` indicators to the model, from their parts
/// that the model does not explain, that of indicator r at ortho_vects[r K .. r K + K). The
/// sums of the indicators go side by side, each in its own order.
template <class Lanes>
ZOVEK_LANE_INLINE void scoreTestsOf(std::size_t count, const typename Lanes::Value* ortho_vects,
                                    const typename Lanes::Value* weights,
                                    const typename Lanes::Value* residuals, std::size_t K,
                                    ScoreTest<Lanes>* tests) {
    for (std::size_t r = 0; r < count; ++r) {
        tests[r].score = typename Lanes::Value{};
        tests[r].info = typename Lanes::Value{};
    }
    for (std::size_t s = 0; s < K; ++s) {
        for (std::size_t r = 0; r < count; ++r) {
            const typename Lanes::Value ortho = ortho_vects[r * K + s];
            tests[r].info += ortho * ortho * weights[s];
            tests[r].score += ortho * weights[s] * residuals[s];
        }
    }
}

/// Score and information of adding `indicator` (one 0/1 value per non-empty cell) to the model.
template <class Lanes>
ZOVEK_LANE_INLINE ScoreTest<Lanes> indicatorScoreTest(
    const HouseholderProjection<Lanes>& projection, const typename Lanes::Value* indicator,
    const typename Lanes::Value* weights, const typename Lanes::Value* residuals, std::size_t K) {
    LaneBuffer<Lanes, typename Lanes::Value, kSmallCells> ortho_vect(K, Unfilled{});
    projection.orthogonalPart(indicator, ortho_vect.data());
    ScoreTest<Lanes> test;
    scoreTestsOf<Lanes>(1, ortho_vect.data(), weights, residuals, K, &test);
    return test;
}

/// `indicatorScoreTest` of the indicator of each of the `count` non-empty cells `cellList`
/// alone, into tests[r].
template <class Lanes>
ZOVEK_LANE_INLINE void cellScoreTests(const HouseholderProjection<Lanes>& projection,
                                      const std::uint16_t* cellList, std::size_t count,
                                      const typename Lanes::Value* weights,
                                      const typename Lanes::Value* residuals, std::size_t K,
                                      ScoreTest<Lanes>* tests) {
    LaneBuffer<Lanes, typename Lanes::Value, kSmallCells * kSmallCells> ortho_vects(count * K,
                                                                                  Unfilled{});
    projection.orthogonalPartsOfRows(cellList, count, ortho_vects.data());
    scoreTestsOf<Lanes>(count, ortho_vects.data(), weights, residuals, K, tests);
}

template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value groupTest(
    const HouseholderProjection<Lanes>& projection, const typename Lanes::Value* indicator,
    const typename Lanes::Value* weights, const typename Lanes::Value* residuals, std::size_t K) {
    const ScoreTest<Lanes> test = indicatorScoreTest(projection, indicator, weights, residuals, K);
    const typename Lanes::Value value = test.score * test.score / test.info;
    return Lanes::select((test.info > kNoInformation) & Lanes::finite(value), value,
                         typename Lanes::Value{});
}

}  // namespace adjusted_pair

/// Labels every non-empty cell of `cells` holding at least `minGroupSize` subjects by the score
/// test of its indicator against `criticalValue`, then tests the H cells and the L cells as
/// groups. The model is the fit (fitted values `fitted_vect`, weights of the last pass
/// `weights_vect`) of the `columnCount` design columns listed in `columns`.
template <class Lanes>
ZOVEK_LANE_INLINE AdjustedTests<Lanes> adjustedTestsOfFit(
    const LogisticCells<Lanes>& cells, const LogisticDesign& design, const std::uint16_t* columns,
    std::size_t columnCount, const typename Lanes::Value* fitted_vect,
    const typename Lanes::Value* weights_vect, std::uint16_t minGroupSize, double criticalValue) {
    using Value = typename Lanes::Value;
    using Mask = typename Lanes::Mask;
    namespace ap = adjusted_pair;
    const std::size_t K = cells.K;
    LaneBuffer<Lanes, Value, kSmallCells> residuals_vect(K, Unfilled{});
    for (std::size_t s = 0; s < K; ++s) {
        const Value mu = fitted_vect[s];
        residuals_vect[s] =
            Lanes::select(mu == 1.0, Value{} + 1.0,
                          Lanes::select(mu == 0.0, Value{} - 1.0,
                                        (cells.succesfractions[s] - mu) / (mu * (1.0 - mu))));
    }
    const HouseholderProjection<Lanes> projection(design, columns, columnCount, weights_vect);

    AdjustedTests<Lanes> tests;
    tests.test_H = Value{};
    tests.test_L = Value{};
    tests.higher.assign(K, Mask{});
    tests.lower.assign(K, Mask{});
    LaneBuffer<Lanes, Value, kSmallCells> indicator_H(K, Value{});
    LaneBuffer<Lanes, Value, kSmallCells> indicator_L(K, Value{});
    Mask occur_H{};
    Mask occur_L{};
    // The cells large enough to be labelled, tested side by side.
    SmallBuffer<std::uint16_t, kSmallCells> tested;
    for (std::size_t l = 0; l < K; ++l) {
        if (cells.totals[l] >= minGroupSize) tested.push_back(static_cast<std::uint16_t>(l));
    }
    LaneBuffer<Lanes, ap::ScoreTest<Lanes>, kSmallCells> cellTests(tested.size(), Unfilled{});
    ap::cellScoreTests(projection, tested.data(), tested.size(), weights_vect,
                       residuals_vect.data(), K, cellTests.data());
    for (std::size_t r = 0; r < tested.size(); ++r) {
        const std::size_t l = tested[r];
        const ap::ScoreTest<Lanes>& test = cellTests[r];
        // Negated comparisons leave a cell without a defined test 'O'.
        const Value test_cell = test.score * test.score / test.info;
        const Mask significant = (test.info > ap::kNoInformation) & (test_cell >= criticalValue);
        const Mask higher = test.score > 0.0;
        tests.higher[l] = significant & higher;
        tests.lower[l] = Lanes::andNot(significant, higher);
        indicator_H[l] = Lanes::select(tests.higher[l], Value{} + 1.0, Value{});
        indicator_L[l] = Lanes::select(tests.lower[l], Value{} + 1.0, Value{});
        occur_H = occur_H | tests.higher[l];
        occur_L = occur_L | tests.lower[l];
    }

    if (Lanes::any(occur_H)) {
        const Value test =
            ap::groupTest(projection, indicator_H.data(), weights_vect, residuals_vect.data(), K);
        tests.test_H = Lanes::select(occur_H, test, Value{});
    }
    if (Lanes::any(occur_L)) {
        const Value test =
            ap::groupTest(projection, indicator_L.data(), weights_vect, residuals_vect.data(), K);
        tests.test_L = Lanes::select(occur_L, test, Value{});
    }
    tests.statistic = Lanes::select(tests.test_H > tests.test_L, tests.test_H, tests.test_L);
    return tests;
}

}  // namespace zovek
