// The association, additive and epistasis tests of a continuous trait from cell summaries,
// written once over lane types (`ScalarLanes`: one trait vector; the fast engine: one trait
// vector per lane of a vector of doubles). The cell sizes, and so the designs and their
// decompositions, are those of every lane; sums, means and squared deviations are per lane.
// Every lane makes the operations of the one-vector test in the same order; selections replace
// its early returns. Tables that offer no test (no within-cell variation, too few subjects for
// the degrees of freedom, a singular fit) give 0, as does a value that is not finite.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/ContinuousMainEffects.hpp"
#include "stats/GroupObject.hpp"
#include "stats/LaneInline.hpp"
#include "stats/LogisticFitPasses.hpp"
#include "stats/WeightedLeastSquares.hpp"

namespace zovek {

/// The cell summaries of one trait vector, read as the lane templates read cells: `n(c)`,
/// and `sum(c)`, `average(c)`, `varnum(c)` of the lane type.
struct GroupObjectCells {
    const GroupObject* cells;
    std::uint64_t n(std::size_t c) const { return cells[c].n; }
    double sum(std::size_t c) const { return cells[c].sum; }
    double average(std::size_t c) const { return cells[c].average; }
    double varnum(std::size_t c) const { return cells[c].varnum; }
};

namespace continuous_lanes {

/// Subjects, within-cell sum of squares and total sum of squares around the overall mean.
template <class Lanes>
struct TableTotals {
    using Value = typename Lanes::Value;
    std::uint64_t amount_subjects = 0;
    Value SSE{};
    Value SSEnull{};
};

template <class Lanes, class Cells>
ZOVEK_LANE_INLINE TableTotals<Lanes> tableTotals(const Cells& cells, std::size_t count) {
    using Value = typename Lanes::Value;
    TableTotals<Lanes> totals;
    Value sum{};
    for (std::size_t c = 0; c < count; ++c) {
        totals.amount_subjects += cells.n(c);
        sum += cells.sum(c);
        totals.SSE += cells.varnum(c);
    }
    if (totals.amount_subjects == 0) return totals;
    const Value overallmean = sum / static_cast<double>(totals.amount_subjects);
    Value between{};
    for (std::size_t c = 0; c < count; ++c) {
        const Value deviation = cells.average(c) - overallmean;
        between += static_cast<double>(cells.n(c)) * (deviation * deviation);
    }
    totals.SSEnull = totals.SSE + between;
    return totals;
}

/// `value` where `valid` holds and it is finite, else 0.
template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value reported(typename Lanes::Mask valid,
                                                 typename Lanes::Value value) {
    using Value = typename Lanes::Value;
    // x − x is 0 exactly for finite x, NaN otherwise.
    const auto finite = value - value == 0.0;
    return Lanes::select(valid, Lanes::select(finite, value, Value{}), Value{});
}

/// Association F (or Wald, `fTest` false) test over `count` cells with `categories`
/// degrees-of-freedom categories.
template <class Lanes, class Cells>
ZOVEK_LANE_INLINE typename Lanes::Value association(const Cells& cells, std::size_t count,
                                                    std::size_t categories, bool fTest) {
    using Value = typename Lanes::Value;
    const TableTotals<Lanes> t = tableTotals<Lanes>(cells, count);
    if (categories < 2 || t.amount_subjects <= categories) return Value{};
    const double residualDf = static_cast<double>(t.amount_subjects - categories);
    const Value value =
        fTest ? ((t.SSEnull - t.SSE) / static_cast<double>(categories - 1)) * (residualDf / t.SSE)
              : (t.SSEnull - t.SSE) * residualDf / t.SSE;
    return reported<Lanes>(t.SSE != 0.0, value);
}

/// Regression F of the `dim1` cell means on the genotype code, weighted by cell size, on
/// `design`: the decomposed design of rows (1, code) of every cell (`fits` its decomposition).
template <class Lanes, class Cells>
ZOVEK_LANE_INLINE typename Lanes::Value additive(const Cells& cells, std::uint16_t dim1,
                                                 const LeastSquaresDesign& design, bool fits) {
    using Value = typename Lanes::Value;
    const TableTotals<Lanes> t = tableTotals<Lanes>(cells, dim1);
    if (t.amount_subjects <= 2 || !fits) return Value{};
    LaneBuffer<Lanes, Value, kSmallCells> means_vect(dim1, Value{});
    for (std::uint16_t c = 0; c < dim1; ++c) means_vect[c] = cells.average(c);
    LeastSquaresResponse<Lanes> response(design);
    const Value SSE_red = response.fit(means_vect.data(), t.SSE);
    const Value value =
        (t.SSEnull - SSE_red) * static_cast<double>(t.amount_subjects - 2) / SSE_red;
    return reported<Lanes>(t.SSE != 0.0, value);
}

/// The rows (1, code) of the additive test's design over `dim1` cells of the given sizes.
template <class Cells>
bool loadAdditiveDesign(const Cells& cells, std::uint16_t dim1, LeastSquaresDesign& design) {
    for (std::uint16_t c = 0; c < dim1; ++c) {
        std::uint16_t* row = design.addRow(cells.n(c));
        row[0] = 1;
        row[1] = c;
    }
    return design.decompose();
}

/// Means of the kept cells of `fit` in design order and their within-cell sum of squares.
template <class Lanes, class Cells>
ZOVEK_LANE_INLINE typename Lanes::Value keptMeans(const MainEffectsFit& fit, const Cells& cells,
                                                  typename Lanes::Value* means_vect) {
    typename Lanes::Value SSE{};
    for (std::size_t u = 0; u < fit.keptCells(); ++u) {
        SSE += cells.varnum(fit.cell(u));
        means_vect[u] = cells.average(fit.cell(u));
    }
    return SSE;
}

/// F (or Wald) test of the pair's cell means against the fitted co-dominant model of both main
/// effects, `fit`.
template <class Lanes, class Cells>
ZOVEK_LANE_INLINE typename Lanes::Value epistasis(const Cells& cells, const MainEffectsFit& fit,
                                                  bool fTest) {
    using Value = typename Lanes::Value;
    const std::size_t dimfull = fit.keptCells();
    if (fit.amount_subjects() <= dimfull || !fit.fits()) return Value{};
    LaneBuffer<Lanes, Value, kSmallCells> means_vect(dimfull, Value{});
    const Value SSE = keptMeans<Lanes>(fit, cells, means_vect.data());
    LeastSquaresResponse<Lanes> response(fit.design());
    const Value SSE_red = response.fit(means_vect.data(), SSE);
    const std::size_t dimred = fit.design().kept();
    const double residualDf = static_cast<double>(fit.amount_subjects() - dimfull);
    const Value extra = SSE_red - SSE;
    Value value{};
    if (!fTest) {
        value = extra * residualDf / SSE;
    } else if (dimfull > dimred) {
        value = (extra / static_cast<double>(dimfull - dimred)) * (residualDf / SSE);
    }
    return reported<Lanes>(SSE != 0.0, value);
}

}  // namespace continuous_lanes
}  // namespace zovek
