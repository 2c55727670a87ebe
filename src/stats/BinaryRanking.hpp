// "HLO-RANKING" labels of binary cells: cells ranked by their ratio of affected to unaffected
// subjects, runs of equal ratios taken as units from both ends up to the target fraction.
#pragma once

#include "stats/BinaryCellCounts.hpp"
#include "stats/BinaryLabelling.hpp"

namespace zovek {

/// Ranking labels of one marker's cells (ranking records `RatioIndex1DObject`).
BinaryLabels labelByRanking1D(const BinaryCellCounts& cells, double targetParam);

/// Ranking labels of a pair's cells, ranked together across rows (`RatioIndex2DObject`).
BinaryLabels labelByRanking2D(const BinaryCellCounts& cells, double targetParam);

}  // namespace zovek
