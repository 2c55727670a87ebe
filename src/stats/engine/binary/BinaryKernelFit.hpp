// The classical tests of a binary pair that fit a logistic main-effect model, on every lane of a
// block at once: the fit vectorised across lanes in the order of operations of the one-table
// fit, each lane stopping at its own pass, and the statistic of each lane from its fit.
#pragma once

#include <cstdint>

#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "stats/engine/binary/BinaryKernelPopcount.hpp"

namespace zovek {

/// out[lane], lane < cells.lanes: `epistasisStatistic` of the lane (the likelihood ratio when
/// `likelihoodRatio`, else the score statistic); only valid for the lanes that
/// `oneCellInexactLanes` leaves out.
void epistasisStatisticOfLanes(BinaryKernelIsa isa, const BinaryLaneCells& cells,
                               bool likelihoodRatio, double* out);

}  // namespace zovek
