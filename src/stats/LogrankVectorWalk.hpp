// The logrank walk with the sums of all classes held side by side in vector registers, one class
// per element: the divisions and sums of a run are made for every class at once. Each class
// gets exactly the operations of `walkLogrank`, in the same order, so the sums are the same.
#pragma once

#include "stats/LaneInstructionSet.hpp"
#include "stats/LogrankWalk.hpp"

namespace zovek {

/// Classes a vector walk holds; walks with more classes go to `walkLogrank`.
constexpr std::uint16_t kVectorWalkClasses = 16;

/// The vector walk of the instruction set `set`, which this processor must run.
LogrankWalker vectorLogrankWalker(LaneInstructionSet set);

}  // namespace zovek
