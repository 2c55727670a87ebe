// "HLO-RANKING" on every lane of a block at once: the ranking labels, the pooling by label and
// the final contrast, several lanes to a vector of doubles, each lane bit for bit the value of
// the statistic's own ranking walk and contrast.
#pragma once

#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "app/RunSettings.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {

/// out[lane], lane < cells.lanes: the ranking statistic of the lane with `targetParam`, H
/// against L or the larger of the two tests; only valid for the lanes that
/// `oneCellInexactLanes` leaves out.
void rankingStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells, double targetParam,
                             AnalysisOption analysis, double* out);

}  // namespace zovek
