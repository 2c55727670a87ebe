// The classical tests of a binary pair that fit a logistic main-effect model, on every lane of a
// block at once: the fit vectorised across lanes in the order of operations of the one-table
// fit, each lane stopping at its own pass, and the statistic of each lane from its fit.
#pragma once

#include <cstdint>

#include "app/RunSettings.hpp"
#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {

/// out[lane], lane < cells.lanes: `epistasisStatistic` of the lane (the likelihood ratio when
/// `likelihoodRatio`, else the score statistic); only valid for the lanes that
/// `oneCellInexactLanes` leaves out.
void epistasisStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells,
                               bool likelihoodRatio, double* out);

/// out[lane], lane < cells.lanes: `analyseAdjustedPair` of the lane, for the lanes that
/// `oneCellInexactLanes` leaves out. Returns the lanes whose fit dropped an aliased column (one
/// bit per lane), for which out[lane] is not valid either.
std::uint64_t adjustedStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells,
                                       AdjustOption adjustOption, bool adjustFirst,
                                       bool adjustSecond, std::uint16_t minGroupSize,
                                       double criticalValue, double* out);

}  // namespace zovek
