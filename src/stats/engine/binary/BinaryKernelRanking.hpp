// "HLO-RANKING" on every lane of a block at once: the ranking labels, the pooling by label and
// the final contrast, several lanes to a vector of doubles, each lane bit for bit the value of
// the statistic's own ranking walk and contrast.
#pragma once

#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "stats/engine/binary/BinaryKernelPopcount.hpp"

namespace zovek {

/// out[lane], lane < cells.lanes: the ranking statistic of the lane with `targetParam`, H
/// against L (`twoTests` false) or the larger of the two tests; only valid for the lanes that
/// `oneCellInexactLanes` leaves out.
void rankingStatisticOfLanes(BinaryKernelIsa isa, const BinaryLaneCells& cells, double targetParam,
                             bool twoTests, double* out);

}  // namespace zovek
