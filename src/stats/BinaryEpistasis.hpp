// Epistasis tests of a binary pair: how far the genotype table departs from the logistic model
// with the main effects of the two markers only.
#pragma once

#include "stats/BinaryCellCounts.hpp"

namespace zovek {

/// Likelihood ratio (the residual deviance of the main-effect model) when `likelihoodRatio`,
/// otherwise the score statistic; 0 when the model cannot be fitted or breaks down.
double epistasisStatistic(const BinaryCellCounts& cells, bool likelihoodRatio);

}  // namespace zovek
