// Classical tests of a whole binary genotype table: the likelihood ratio and the score
// (Pearson) chi-square of association, and the terms they share with the logistic fits.
#pragma once

#include "stats/LaneInline.hpp"

#include <cmath>
#include <cstdint>

#include "stats/BinaryCellCounts.hpp"

namespace zovek {

/// count × ln(value), or 0 when the count is 0 (such a term is left out).
inline double countTimesLog(std::uint64_t count, double value) {
    return count == 0 ? 0.0 : static_cast<double>(count) * std::log(value);
}

/// N ln N − A ln A − U ln U for the totals A affected and U unaffected, N = A + U.
inline double totalsEntropyTerm(std::uint64_t affected, std::uint64_t unaffected) {
    return countTimesLog(affected + unaffected, static_cast<double>(affected + unaffected)) -
           countTimesLog(affected, static_cast<double>(affected)) -
           countTimesLog(unaffected, static_cast<double>(unaffected));
}

/// A cell's term of the score statistic: n × (y − μ)² / (μ × (1 − μ)), on doubles or on
/// vectors of them (one cell of several tables).
template <typename Value>
ZOVEK_LANE_INLINE Value scoreTerm(double n, Value y, Value mu) {
    return n * ((y - mu) * (y - mu)) / (mu * (1.0 - mu));
}

/// Likelihood ratio statistic 2 × G of the 2 × cells table (0 when undefined).
double likelihoodRatioOfTable(const BinaryCellCounts& cells);

/// Pearson chi-square of the 2 × cells table against the overall proportion (0 when undefined).
double scoreOfTable(const BinaryCellCounts& cells);

}  // namespace zovek
