// The continuous pair statistic adjusted for the main effects of one or both markers, in two
// parts: what depends on the cell sizes alone (the fitted main-effects design, the degrees of
// freedom, the critical value and every cell indicator bordered onto the decomposition), shared
// by all trait vectors with those cells; and the labelling and group tests of the cell means,
// written once over lane types (`ScalarLanes`, or one trait vector per lane of a vector of
// doubles), every lane making the operations of the one-vector statistic in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/ContinuousMainEffects.hpp"
#include "stats/ContinuousTraditionalLanes.hpp"
#include "stats/GroupObject.hpp"
#include "stats/LaneInline.hpp"
#include "stats/LogisticFitPasses.hpp"
#include "stats/SmallBuffer.hpp"
#include "stats/WeightedLeastSquares.hpp"

namespace zovek {

/// The sizes-only part of the adjusted statistic of a pair.
class AdjustedPairDesign {
  public:
    /// Reads only the cell sizes; `minGroupSize` and `pval` are the run's.
    AdjustedPairDesign(const GroupObject* student_matrix, std::uint16_t dim1, std::uint16_t dim2,
                       MainEffectsCoding coding, bool adjustSnp1, bool adjustSnp2,
                       double minGroupSize, double pval);

    const MainEffectsFit& fit() const { return fit_; }
    /// Whether any cell can be tested: the design fits and leaves residual degrees of freedom
    /// (a lane also needs within-cell variation).
    bool testable() const { return testable_; }
    /// Residual degrees of freedom with one indicator added.
    double df() const { return df_; }
    /// Critical value of the cell tests (set when some cell is tested).
    double criticalValue() const { return F_critical_value_; }
    /// Whether kept cell u is tested: large enough, and its indicator not aliased.
    bool tested(std::size_t u) const { return tested_[u] != 0; }
    /// The one-hot indicator of kept cell u bordered onto the decomposition.
    const double* flag(std::size_t u) const { return flags_.data() + u * fit_.keptCells(); }
    const double* lowerRow(std::size_t u) const { return lower_.data() + u * stride_; }
    double pivot(std::size_t u) const { return pivots_[u]; }

  private:
    MainEffectsFit fit_;
    bool testable_ = false;
    double df_ = 0.0;
    double F_critical_value_ = -1.0;
    std::size_t stride_;
    SmallBuffer<std::uint8_t, kSmallCells> tested_;
    SmallBuffer<double, kSmallCells * kSmallCells> flags_;
    SmallBuffer<double, kSmallCells * kSmallColumns> lower_;
    SmallBuffer<double, kSmallCells> pivots_;
};

namespace continuous_lanes {

/// F of an indicator with 1 and `df` degrees of freedom, given the extended fit.
template <class Value>
ZOVEK_LANE_INLINE Value indicatorTest(Value SSE_red, Value SSE_extended, double df) {
    return (SSE_red - SSE_extended) * df / SSE_extended;
}

/// The test of the group of cells flagged in `flag` (per lane), where it `occurs`; a group
/// whose indicator is aliased keeps the statistic 0.
template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value groupTest(const LeastSquaresDesign& design,
                                                  LeastSquaresResponse<Lanes>& response,
                                                  const typename Lanes::Value* means_vect,
                                                  typename Lanes::Value SSE_red, double df,
                                                  typename Lanes::Mask occurs,
                                                  const typename Lanes::Value* flag) {
    using Value = typename Lanes::Value;
    using Mask = typename Lanes::Mask;
    if (Lanes::none(occurs)) return Value{};
    LaneBuffer<Lanes, Value, kSmallColumns> lowerRow(design.kept(), Value{});
    const Value pivot = design.template border<Lanes>(flag, lowerRow.data());
    const Mask tested = occurs & (pivot > least_squares::kAliasedPivot);
    if (Lanes::none(tested)) return Value{};
    Value beta{};
    const Value SSE_group = response.extend(means_vect, flag, lowerRow.data(), pivot, beta);
    return Lanes::select(tested, indicatorTest(SSE_red, SSE_group, df), Value{});
}

/// The group tests of the H and of the L cells, 0 where a group is empty or aliased.
template <class Value>
struct GroupTests {
    Value test_H{};
    Value test_L{};
};

/// The group tests of the adjusted statistic of the lanes, whose result is the larger, test_L
/// on a tie. `high` and `low`, when given, receive per kept cell whether it is labelled 'H' or
/// 'L'.
template <class Lanes, class Cells>
ZOVEK_LANE_INLINE GroupTests<typename Lanes::Value> adjusted(const Cells& cells,
                                                             const AdjustedPairDesign& d,
                                                             typename Lanes::Mask* high = nullptr,
                                                             typename Lanes::Mask* low = nullptr) {
    using Value = typename Lanes::Value;
    using Mask = typename Lanes::Mask;
    const MainEffectsFit& fit = d.fit();
    const std::size_t kept = fit.keptCells();
    if (high != nullptr) {
        for (std::size_t u = 0; u < kept; ++u) high[u] = low[u] = Mask{};
    }
    if (!d.testable()) return {};
    LaneBuffer<Lanes, Value, kSmallCells> means_vect(kept, Value{});
    const Value SSE = keptMeans<Lanes>(fit, cells, means_vect.data());
    // Without within-cell variation no cell is tested.
    const Mask testable = SSE != 0.0;
    if (Lanes::none(testable)) return {};
    LeastSquaresResponse<Lanes> response(fit.design());
    const Value SSE_red = response.fit(means_vect.data(), SSE);

    const Value one = Value{} + 1.0;
    LaneBuffer<Lanes, Value, kSmallCells> indicator_H(kept, Value{});
    LaneBuffer<Lanes, Value, kSmallCells> indicator_L(kept, Value{});
    Mask occur_H{};
    Mask occur_L{};
    for (std::size_t u = 0; u < kept; ++u) {
        if (!d.tested(u)) continue;
        Value beta{};
        const Value SSE_cell =
            response.extend(means_vect.data(), d.flag(u), d.lowerRow(u), d.pivot(u), beta);
        const Value test_cell = indicatorTest(SSE_red, SSE_cell, d.df());
        // A statistic equal to the critical value counts as significant.
        const Mask labelled = Lanes::andNot(testable, test_cell < d.criticalValue());
        const Mask isHigh = labelled & (beta > 0.0);
        const Mask isLow = Lanes::andNot(labelled, beta > 0.0);
        indicator_H[u] = Lanes::select(isHigh, one, Value{});
        indicator_L[u] = Lanes::select(isLow, one, Value{});
        occur_H = occur_H | isHigh;
        occur_L = occur_L | isLow;
        if (high != nullptr) {
            high[u] = isHigh;
            low[u] = isLow;
        }
    }

    GroupTests<Value> tests;
    tests.test_H = groupTest<Lanes>(fit.design(), response, means_vect.data(), SSE_red, d.df(),
                                    occur_H, indicator_H.data());
    tests.test_L = groupTest<Lanes>(fit.design(), response, means_vect.data(), SSE_red, d.df(),
                                    occur_L, indicator_L.data());
    return tests;
}

}  // namespace continuous_lanes
}  // namespace zovek
