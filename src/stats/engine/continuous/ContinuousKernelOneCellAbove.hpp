// The one-cell-approach statistic (equal variances) of every lane of a block where it exceeds
// a floor per lane: in the maxT permutation counts a permuted statistic only matters where it
// exceeds the largest seen so far. One pass over the subjects forms each cell's sum and the sum
// of squares about a fixed shift; bounds on the distance of everything the labelling and the
// contrast compute from their exact values then settle most lanes, and only the lanes they
// cannot settle get the exact second pass and the exact statistic.
#pragma once

#include <cstddef>

#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCell.hpp"
#include "stats/engine/continuous/ContinuousTraitBlock.hpp"

namespace zovek {

/// Lanes by the way their values came: settled by the bounds, or by the exact computation.
struct ScreenTally {
    std::size_t settled = 0;
    std::size_t exact = 0;
};

/// For lane < block.lanes(): out[lane] is the statistic of the cells `bits` wherever the
/// statistic is above floor[lane], elsewhere a value not above floor[lane]. False, with `out`
/// untouched, where the cells hold too many subjects for the lanes' sizes to be exact. Adds the
/// lanes to `tally` when given.
bool continuousOneCellAbove(InstructionSet set, const ContinuousTraitBlock& block,
                            const CellBits& bits, const ContinuousOneCellOptions& options,
                            const double* floor, double* out, ScreenTally* tally = nullptr);

}  // namespace zovek
