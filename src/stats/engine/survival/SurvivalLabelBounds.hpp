// The labels of a pair's cells on one lane from prefix sums over the lane's time order, with a
// rigorous bound on how far they can lie from the logrank sums of the walk itself: one pass over
// the subjects serves every cell, where the walk makes one pass per cell. A label is decided
// only where the bound puts the walk's statistic on one side of the critical value for certain;
// elsewhere the caller makes the walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/engine/survival/SurvivalLaneWalk.hpp"

namespace zovek {

/// The cells a pair tests against the rest of its subjects (those of sizes within the limits).
struct SurvivalTestedCells {
    std::size_t count = 0;
    std::uint8_t cell[kMaxLaneCells] = {};
};

/// Bit c set in `high` (`low`): cell c is labelled H (L) on `lane`. False when the bound leaves
/// some tested cell's label open; `high` and `low` then mean nothing.
bool boundedLaneLabels(const SurvivalLaneOrder& order, const SurvivalLaneCells& cells,
                       const SurvivalTestedCells& tested, std::size_t lane, double criticalValue,
                       std::uint64_t& high, std::uint64_t& low);

}  // namespace zovek
