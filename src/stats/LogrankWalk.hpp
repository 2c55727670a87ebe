// The logrank walk shared by every survival test: subjects visited in ascending time, one run of
// equal times at a time, accumulating observed minus expected events and their variance for
// one or more tested classes of subjects at once.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/SurvivalGroupObject.hpp"

namespace zovek {

/// Class of a cell whose subjects take no part in a walk.
constexpr std::uint16_t kNotCompared = 0xFFFF;

/// Logrank accumulators of one tested class: `numZ` observed minus expected events, `denZ` its
/// variance.
struct LogrankSums {
    double numZ = 0.0;
    double denZ = 0.0;
};

/// Walks `group_vect`, which must be in ascending order of time. Every subject belongs to the
/// class `class_of_cell[group]` (0 .. classCount − 1), or takes no part when that is
/// `kNotCompared` or its cell lies beyond `class_of_cell`. Each class listed in `tested` is
/// compared with all other taking part; its sums end in `sums[class]` (resized to classCount,
/// untested classes left at 0).
void walkLogrank(const std::vector<SurvivalGroupObject>& group_vect,
                 const std::vector<std::uint16_t>& class_of_cell, std::uint16_t classCount,
                 const std::vector<std::uint16_t>& tested, std::vector<LogrankSums>& sums);

/// The logrank chi-square numZ² / denZ, or 0 when the variance is not positive.
inline double logrankChiSquare(const LogrankSums& s) {
    return s.denZ > 0.0 ? s.numZ * s.numZ / s.denZ : 0.0;
}

}  // namespace zovek
