// The choice among the lane kernels of the binary statistics other than the one-cell approach
// (the ranking, the classical fits, the adjusted pairs): which lanes of a block they take, by
// the run settings, and which they leave to the statistic itself.
#pragma once

#include <cstdint>

#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {

/// The binary statistic a block evaluation computes.
enum class BinaryLaneStatistic { Marker, Pair, AdjustedPair };

/// Writes out[lane] for the lanes a lane kernel of the run settings' variant takes, and returns
/// the others as one bit per lane: every lane when no lane kernel covers the variant.
/// `adjustFirst` and `adjustSecond` are read for adjusted pairs only.
std::uint64_t tableStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells,
                                    BinaryLaneStatistic statistic, bool adjustFirst,
                                    bool adjustSecond, double* out);

}  // namespace zovek
