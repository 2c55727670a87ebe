// The instruction sets the block kernels are built for, and the run-time choice among them. Every
// version produces the same bits; the wider ones are only faster.
#pragma once

#include <vector>

namespace zovek {

enum class LaneInstructionSet { Portable, Avx2, Avx512 };

/// The versions this processor can run, the portable one first.
std::vector<LaneInstructionSet> supportedLaneInstructionSets();

/// The widest version this processor can run.
LaneInstructionSet bestLaneInstructionSet();

/// "portable", "avx2" or "avx512", for test names and benchmark reports.
const char* laneInstructionSetName(LaneInstructionSet set);

}  // namespace zovek
