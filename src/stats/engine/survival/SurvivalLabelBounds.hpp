// The labels of a pair's cells on one lane from prefix sums over the lane's time order, with a
// rigorous bound on how far they can lie from the logrank sums of the walk itself: one pass over
// the subjects serves every cell, where the walk makes one pass per cell. A label is decided
// only where the bound puts the walk's statistic on one side of the critical value for certain;
// elsewhere the caller makes the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stats/engine/survival/SurvivalLaneWalk.hpp"

namespace zovek {

/// The cells a pair tests against the rest of its subjects (those of sizes within the limits).
struct SurvivalTestedCells {
    std::size_t count = 0;
    std::uint8_t cell[kMaxLaneCells] = {};
};

/// The prefix sums of every lane's walk over all subjects, which pairs without a missing
/// genotype share: per subject and lane (subject s, lane l at s × stride + l) its event less A
/// and its A'; per lane and position (lane l, position p at l × positions + p) the B there; per
/// lane the last A.
struct SurvivalWholeSums {
    std::size_t stride = 0;
    std::vector<double> subjectNumZ;
    std::vector<double> subjectShare;
    std::vector<double> positionSquare;
    std::vector<double> lastExpected;
};

/// Makes `whole` for the lanes of `order` (its `whole` not read), `stride` >= order.lanes.
void makeWholeSums(const SurvivalLaneOrder& order, std::size_t stride, SurvivalWholeSums& whole);

/// Bit c of high[lane] (low[lane]) set, lane < order.lanes: cell c is labelled H (L) on the
/// lane. Bit `lane` of `open` set where the bound leaves some tested cell's label open; the
/// lane's `high` and `low` then mean nothing.
void boundedLaneLabels(const SurvivalLaneOrder& order, const SurvivalLaneCells& cells,
                       const SurvivalTestedCells& tested, double criticalValue, std::uint64_t* high,
                       std::uint64_t* low, std::uint64_t& open);

}  // namespace zovek
