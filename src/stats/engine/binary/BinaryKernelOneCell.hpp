// "HLO-MODE" with "ONE-CELL-APPROACH" on every lane of a block at once: the per-cell chi-square
// labels, the pooling by label and the final contrast, several lanes to a vector of doubles.
// Each lane goes through exactly the operations of the statistic's own labelling and contrast,
// in the same order, so its value is the statistic's to the bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "app/RunSettings.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {

/// Bit `lane` set for each lane whose counts or totals this evaluation cannot take exactly:
/// one of them at 2^52 or more, or a total below the lane's own counts (which the statistic
/// wraps around, the totals being those of the input tables).
std::uint64_t oneCellInexactLanes(const BinaryLaneCells& cells);

/// out[lane], lane < cells.lanes: the one-cell-approach statistic of the lane, the final
/// contrast that `analysis` names; only valid for the lanes that `oneCellInexactLanes` leaves
/// out.
void oneCellStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells,
                             std::uint16_t minGroupSize, double criticalValue,
                             AnalysisOption analysis, double* out);

}  // namespace zovek
