// Epistasis tests of a binary pair: how far the genotype table departs from the logistic model
// with the main effects of the two markers only.
#pragma once

#include "stats/LaneInline.hpp"

#include "stats/BinaryCellCounts.hpp"
#include "stats/BinaryTableTests.hpp"
#include "stats/LogisticFitPasses.hpp"

namespace zovek {

/// Likelihood ratio (the residual deviance of the main-effect model) when `likelihoodRatio`,
/// otherwise the score statistic; 0 when the model cannot be fitted or breaks down.
double epistasisStatistic(const BinaryCellCounts& cells, bool likelihoodRatio);

/// The epistasis statistic of every lane from its fit of the main-effect model to `cells`: the
/// fitted values `fitted_vect` and the residual deviance `dev`.
template <class Lanes>
ZOVEK_LANE_INLINE typename Lanes::Value epistasisOfFit(
    const LogisticCells<Lanes>& cells, const typename Lanes::Value* fitted_vect,
    typename Lanes::Value dev, bool likelihoodRatio) {
    using Value = typename Lanes::Value;
    // A fit driven to fitted values of exactly 0 or 1 stops yielding numbers.
    const typename Lanes::Mask finite = Lanes::finite(dev);
    if (likelihoodRatio) return Lanes::select(finite, dev, Value{});
    Value score{};
    for (std::size_t s = 0; s < cells.K; ++s) {
        const Value mu = fitted_vect[s];
        const Value term = scoreTerm(cells.totals[s], cells.succesfractions[s], mu);
        score = Lanes::select((mu > 0.0) & (mu < 1.0), score + term, score);
    }
    return Lanes::select(finite & Lanes::finite(score), score, Value{});
}

}  // namespace zovek
