// The iteratively reweighted least-squares fit of the logistic main-effect models, written once
// for one table (`ScalarLanes`: doubles and bools) and for several tables at once, one per lane
// of a vector (the fast engine supplies its own lane types). Every lane makes the operations of
// the one-table fit in the same order, and stops at its own pass: a lane whose fit has
// converged keeps the values of its last pass while the others go on.
#pragma once

#include "stats/LaneInline.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "stats/LogisticTable.hpp"
#include "stats/SmallBuffer.hpp"

namespace zovek {

/// The lane types of a single table: `Value` one double, `Mask` one truth value (0 or 1, a
/// byte so that buffers of masks stay plain arrays), and the library functions applied to
/// them. A lane type set for vectors offers the same members.
struct ScalarLanes {
    using Value = double;
    using Mask = std::uint8_t;
    /// Storage of the per-cell and per-column tables: any size.
    template <typename T, std::size_t N>
    using Buffer = SmallBuffer<T, N>;
    static double select(bool mask, double yes, double no) { return mask ? yes : no; }
    static bool any(bool mask) { return mask; }
    static bool none(bool mask) { return !mask; }
    static bool andNot(bool mask, bool without) { return mask && !without; }
    /// `std::log` of the lanes in `active` (the others are left as they are).
    static double log(double x, bool active) { return active ? std::log(x) : x; }
    /// `std::exp` of values[k], k < n, in the lanes of `active`, in place.
    static void expOfEach(double* values, bool active, std::size_t n) {
        for (std::size_t k = 0; active && k < n; ++k) values[k] = std::exp(values[k]);
    }
    /// `std::log` of values[k], k < n, in the lanes of taken[k], in place.
    static void logOfEach(double* values, const std::uint8_t* taken, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) values[k] = log(values[k], taken[k] != 0);
    }
    static double sqrt(double x) { return std::sqrt(x); }
    static double abs(double x) { return std::fabs(x); }
    static bool finite(double x) { return std::isfinite(x); }
};

/// The storage of `Lanes` for tables of `T`, inline up to N elements.
template <class Lanes, typename T, std::size_t N>
using LaneBuffer = typename Lanes::template Buffer<T, N>;

/// Passes of the fit at most.
constexpr unsigned kLogisticMaxPasses = 25;

/// What the start of the fit takes from the lanes' tables alone: the linear predictor ln(A / U)
/// of every cell, the entropy N ln N − A ln A − U ln U and each non-empty cell's term of the
/// intercept-only deviance (`logistic_fit::nullCellTerm`).
template <class Lanes>
struct LogisticStart {
    using Value = typename Lanes::Value;
    Value linpred;
    Value entropy;
    LaneBuffer<Lanes, Value, kSmallCells> cellTerms;
};

/// The non-empty cells of the fitted tables of every lane, in the order of a `LogisticTable`:
/// affected and unaffected counts and proportions per lane, the cell's subjects (the same in
/// every lane) and the lane totals.
template <class Lanes>
struct LogisticCells {
    using Value = typename Lanes::Value;
    std::size_t K = 0;
    const Value* affected = nullptr;
    const Value* unaffected = nullptr;
    const Value* succesfractions = nullptr;  ///< affected / total
    const double* totals = nullptr;
    Value affected_amount;  ///< set by the maker, as every member
    Value unaffected_amount;
    /// The start of the fit when the maker has it at hand (else null: the fit computes it).
    const LogisticStart<Lanes>* start = nullptr;
};

/// Where the fit of every lane stands: after the fit, the values of each lane's last pass.
template <class Lanes>
struct LogisticFitLanes {
    using Value = typename Lanes::Value;
    using Mask = typename Lanes::Mask;
    LaneBuffer<Lanes, Value, kSmallCells> fitted_vect;        ///< μ after the last update
    LaneBuffer<Lanes, Value, kSmallCells> linpred_vect;       ///< η after the last update
    LaneBuffer<Lanes, Value, kSmallCells> weights_vect;       ///< w of the last pass
    LaneBuffer<Lanes, Mask, kLogisticInlineColumns> aliased;  ///< per column: left the model
    Value dev;                                                ///< residual deviance
    Value passes;                                             ///< passes made
};

namespace logistic_fit {

constexpr double kAliasedPivot = 1e-12;
constexpr double kConvergence = 1e-8;

/// Whether values[k], k < n, are finite in every lane.
template <class Lanes>
ZOVEK_LANE_INLINE bool allFinite(const typename Lanes::Value* values, std::size_t n) {
    using Value = typename Lanes::Value;
    typename Lanes::Mask infinite{};
    const typename Lanes::Mask every = Value{} == Value{};
    for (std::size_t k = 0; k < n; ++k) {
        infinite = infinite | Lanes::andNot(every, Lanes::finite(values[k]));
    }
    return Lanes::none(infinite);
}

/// count × ln(value), or 0 when the count is 0, lane by lane.
template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value countTimesLog(typename Lanes::Value count,
                                                                  typename Lanes::Value value,
                                                                  typename Lanes::Mask active) {
    using Value = typename Lanes::Value;
    const typename Lanes::Mask counted = count != 0.0;
    return Lanes::select(counted, count * Lanes::log(value, active & counted), Value{});
}

/// Deviance of the fitted values against the observed proportions. The logarithms of every
/// cell are taken in one loop after all their arguments: between the library calls only that
/// loop's state is live, not the cells' vectors.
template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value devianceOf(const LogisticCells<Lanes>& cells,
                                                               const typename Lanes::Value* fitted,
                                                               typename Lanes::Mask active) {
    using Value = typename Lanes::Value;
    using Mask = typename Lanes::Mask;
    const std::size_t K = cells.K;
    // Per cell the affected term's argument, then the unaffected term's.
    LaneBuffer<Lanes, Value, 2 * kSmallCells> logs(2 * K, Unfilled{});
    LaneBuffer<Lanes, Mask, 2 * kSmallCells> taken(2 * K, Unfilled{});
    for (std::size_t s = 0; s < K; ++s) {
        const Value y = cells.succesfractions[s];
        const Value mu = fitted[s];
        logs[2 * s] = y / mu;
        logs[2 * s + 1] = (1.0 - y) / (1.0 - mu);
        taken[2 * s] = active & (cells.affected[s] != 0.0);
        taken[2 * s + 1] = active & (cells.unaffected[s] != 0.0);
    }
    Lanes::logOfEach(logs.data(), taken.data(), 2 * K);
    Value sum{};
    for (std::size_t s = 0; s < K; ++s) {
        const Value affected = cells.affected[s];
        const Value unaffected = cells.unaffected[s];
        sum += Lanes::select(affected != 0.0, affected * logs[2 * s], Value{}) +
               Lanes::select(unaffected != 0.0, unaffected * logs[2 * s + 1], Value{});
    }
    return 2.0 * sum;
}

/// A cell's term of the deviance of the intercept-only model: its counts against its
/// proportion `y`.
template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value nullCellTerm(typename Lanes::Value affected,
                                                     typename Lanes::Value unaffected,
                                                     typename Lanes::Value y,
                                                     typename Lanes::Mask active) {
    return countTimesLog<Lanes>(affected, y, active) +
           countTimesLog<Lanes>(unaffected, 1.0 - y, active);
}

/// N ln N − A ln A − U ln U of the totals A and U, N = A + U.
template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value totalsEntropy(typename Lanes::Value A,
                                                      typename Lanes::Value U,
                                                      typename Lanes::Mask active) {
    const auto N = A + U;
    return countTimesLog<Lanes>(N, N, active) - countTimesLog<Lanes>(A, A, active) -
           countTimesLog<Lanes>(U, U, active);
}

/// Deviance of the intercept-only model, from the cell terms and the entropy of `start`.
template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value nullDeviance(const LogisticCells<Lanes>& cells,
                                                     const LogisticStart<Lanes>& start) {
    typename Lanes::Value cellTerms{};
    for (std::size_t s = 0; s < cells.K; ++s) cellTerms += start.cellTerms[s];
    return 2.0 * (start.entropy + cellTerms);
}

}  // namespace logistic_fit

/// The start of the fit of the tables in `cells`, computed for the lanes in `active`.
template <class Lanes>
ZOVEK_LANE_INLINE LogisticStart<Lanes> logisticStart(const LogisticCells<Lanes>& cells,
                                                     typename Lanes::Mask active) {
    using Value = typename Lanes::Value;
    namespace lf = logistic_fit;
    LogisticStart<Lanes> start;
    const Value A = cells.affected_amount;
    const Value U = cells.unaffected_amount;
    start.linpred = Lanes::log(A / U, active);
    start.entropy = lf::totalsEntropy<Lanes>(A, U, active);
    start.cellTerms.assign(cells.K, Value{});
    for (std::size_t s = 0; s < cells.K; ++s) {
        start.cellTerms[s] = lf::nullCellTerm<Lanes>(cells.affected[s], cells.unaffected[s],
                                                     cells.succesfractions[s], active);
    }
    return start;
}

namespace logistic_fit {

/// One weighted least-squares step: the coefficients of the working values on the columns
/// still in the model, by info = L D Lᵀ. Marks the columns found aliased in the lanes of
/// `active`. A column aliased in a lane takes no part there: its entries are 0.
template <class Lanes>
ZOVEK_LANE_INLINE void solveWeightedStep(const LogisticDesign& X,
                                                     const typename Lanes::Value* weights,
                                                     const typename Lanes::Value* working,
                                                     typename Lanes::Mask active,
                                                     typename Lanes::Mask* aliased,
                                                     typename Lanes::Value* beta) {
    using Value = typename Lanes::Value;
    using Mask = typename Lanes::Mask;
    const std::size_t P = X.cols;
    const std::size_t K = X.rows;
    // Every entry that the steps below read is written first.
    LaneBuffer<Lanes, Value, kLogisticInlineColumns * kLogisticInlineColumns> info(P * P, Unfilled{});
    LaneBuffer<Lanes, Value, kLogisticInlineColumns * kLogisticInlineColumns> lower(P * P, Unfilled{});
    LaneBuffer<Lanes, Value, kLogisticInlineColumns> diag(P, Unfilled{});

    // A design value of 0 adds nothing to an information entry: the weights are never negative,
    // so such a term is +0, and where a weight is NaN the intercept's entry is NaN already and
    // with it the whole decomposition. So only the design's listed cells are summed.
    std::size_t product = 0;
    std::size_t entryIndex = 0;
    for (std::size_t s = 0; s < P; ++s) {
        for (std::size_t t = 0; t <= s; ++t) {
            Value entry{};
            for (const std::size_t end = X.productEnds[entryIndex++]; product < end; ++product) {
                const std::size_t cell = X.productCells[product];
                entry += X.at(cell, s) * weights[cell] * X.at(cell, t);
            }
            info[s * P + t] = Lanes::select(aliased[s] | aliased[t], Value{}, entry);
        }
    }

    for (std::size_t c = 0; c < P; ++c) {
        for (std::size_t k = 0; k < c; ++k) {
            Value entry = info[c * P + k];
            for (std::size_t m = 0; m < k; ++m) {
                entry = Lanes::select(aliased[m], entry,
                                      entry - lower[c * P + m] * lower[k * P + m] * diag[m]);
            }
            lower[c * P + k] = Lanes::select(aliased[c] | aliased[k], Value{}, entry / diag[k]);
        }
        Value pivot = info[c * P + c];
        for (std::size_t k = 0; k < c; ++k) {
            pivot = Lanes::select(aliased[k], pivot,
                                  pivot - lower[c * P + k] * lower[c * P + k] * diag[k]);
        }
        diag[c] = Lanes::select(aliased[c], Value{}, pivot);
        // The intercept and the first effect column always stay in the model.
        if (c >= 2) aliased[c] = aliased[c] | (active & (pivot < kAliasedPivot));
    }

    // A design value of 0 adds 0 × w × z = ±0 where every weight and working value is finite:
    // the sum starts at +0 and never becomes −0, so such terms leave it as it is, and only the
    // column's non-zero values are summed.
    const bool sparse = allFinite<Lanes>(weights, K) && allFinite<Lanes>(working, K);
    const std::uint16_t* listed = sparse ? X.columnRows.data() : X.everyIndex.data();
    const double* values = X.values.data();
    for (std::size_t t = 0; t < P; ++t) {
        Value entry{};
        const std::size_t first = sparse && t > 0 ? X.columnEnds[t - 1] : 0;
        const std::size_t end = sparse ? X.columnEnds[t] : K;
        for (std::size_t j = first; j < end; ++j) {
            const std::size_t cell = listed[j];
            entry += values[cell * P + t] * weights[cell] * working[cell];
        }
        beta[t] = Lanes::select(aliased[t], Value{}, entry);
    }
    for (std::size_t j = 1; j < P; ++j) {
        for (std::size_t l = 0; l < j; ++l) {
            const Mask skip = aliased[j] | aliased[l];
            beta[j] = Lanes::select(skip, beta[j], beta[j] - lower[j * P + l] * beta[l]);
        }
    }
    for (std::size_t j = 0; j < P; ++j) {
        beta[j] = Lanes::select(aliased[j], beta[j], beta[j] / diag[j]);
    }
    for (std::size_t j = P; j-- > 0;) {
        for (std::size_t k = j + 1; k < P; ++k) {
            const Mask skip = aliased[j] | aliased[k];
            beta[j] = Lanes::select(skip, beta[j], beta[j] - lower[k * P + j] * beta[k]);
        }
    }
}

}  // namespace logistic_fit

/// Fits the design (at least two columns) to the tables of the lanes in `active`. Starts from
/// the overall proportion; a lane stops when the relative change of its deviance, |dev − devold| /
/// (|dev| + 0.1), falls below 1e-8, or after 25 passes. A column from the third on whose pivot
/// falls below 1e-12 is aliased with earlier ones and leaves the lane's model for the rest of its
/// fit.
template <class Lanes>
ZOVEK_LANE_INLINE LogisticFitLanes<Lanes> fitLogisticLanes(
    const LogisticCells<Lanes>& cells, const LogisticDesign& design, typename Lanes::Mask active) {
    using Value = typename Lanes::Value;
    using Mask = typename Lanes::Mask;
    namespace lf = logistic_fit;
    const std::size_t K = cells.K;
    const std::size_t P = design.cols;
    const Value A = cells.affected_amount;
    const Value U = cells.unaffected_amount;
    const Value N = A + U;

    LogisticFitLanes<Lanes> fit;
    fit.dev = Value{};
    fit.passes = Value{};
    fit.fitted_vect.assign(K, A / N);
    fit.weights_vect.assign(K, Value{});
    fit.aliased.assign(P, Mask{});
    const LogisticStart<Lanes> computed =
        cells.start == nullptr ? logisticStart(cells, active) : LogisticStart<Lanes>{};
    const LogisticStart<Lanes>& start = cells.start == nullptr ? computed : *cells.start;
    fit.linpred_vect.assign(K, start.linpred);
    if (Lanes::none(active)) return fit;
    LaneBuffer<Lanes, Value, kSmallCells> working_vect(K, Unfilled{});
    LaneBuffer<Lanes, Value, kSmallCells> expMinusEta(K, Unfilled{});
    LaneBuffer<Lanes, Value, kLogisticInlineColumns> beta_vect(P, Unfilled{});

    Value devold = lf::nullDeviance(cells, start);
    for (unsigned it = 0;;) {
        for (std::size_t s = 0; s < K; ++s) {
            const Value mu = fit.fitted_vect[s];
            const Value eta = fit.linpred_vect[s];
            const Value y = cells.succesfractions[s];
            working_vect[s] = Lanes::select(
                mu == 0.0, eta - 1.0,
                Lanes::select(mu == 1.0, eta + 1.0, eta + (y - mu) / (mu * (1.0 - mu))));
            fit.weights_vect[s] =
                Lanes::select(active, cells.totals[s] * mu * (1.0 - mu), fit.weights_vect[s]);
        }
        lf::solveWeightedStep<Lanes>(design, fit.weights_vect.data(), working_vect.data(), active,
                                     fit.aliased.data(), beta_vect.data());
        // e^(−η) of every cell in one loop after all the η, as the deviance takes its logarithms.
        // Where every coefficient is finite, a design value of 0 adds ±0 to a sum that starts at
        // +0 and never becomes −0: only the row's non-zero values are summed.
        const bool sparse = lf::allFinite<Lanes>(beta_vect.data(), P);
        const std::uint16_t* listed = sparse ? design.rowColumns.data() : design.everyIndex.data();
        const double* values = design.values.data();
        for (std::size_t s = 0; s < K; ++s) {
            Value eta{};
            const std::size_t first = sparse && s > 0 ? design.rowEnds[s - 1] : 0;
            const std::size_t end = sparse ? design.rowEnds[s] : P;
            for (std::size_t j = first; j < end; ++j) {
                const std::size_t t = listed[j];
                eta = Lanes::select(fit.aliased[t], eta, eta + values[s * P + t] * beta_vect[t]);
            }
            fit.linpred_vect[s] = Lanes::select(active, eta, fit.linpred_vect[s]);
            expMinusEta[s] = -eta;
        }
        Lanes::expOfEach(expMinusEta.data(), active, K);
        for (std::size_t s = 0; s < K; ++s) {
            const Value mu = 1.0 / (1.0 + expMinusEta[s]);
            fit.fitted_vect[s] = Lanes::select(active, mu, fit.fitted_vect[s]);
        }
        const Value dev = lf::devianceOf(cells, fit.fitted_vect.data(), active);
        fit.dev = Lanes::select(active, dev, fit.dev);
        fit.passes = Lanes::select(active, Value{} + (it + 1.0), fit.passes);
        const Mask converged =
            Lanes::abs(dev - devold) / (Lanes::abs(dev) + 0.1) < lf::kConvergence;
        active = Lanes::andNot(active, converged);
        if (Lanes::none(active) || ++it >= kLogisticMaxPasses) break;
        devold = dev;
    }
    return fit;
}

}  // namespace zovek
