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

/// Adds one run with `d` > 0 events to the sums of a class holding `n1` of the `nt` subjects at
/// risk before the run and `o1` of its events (whole numbers, held as doubles). Every walk adds
/// its runs with this, so that all of them give the same sums bit for bit.
inline void addLogrankRun(double& numZ, double& denZ, double o1, std::uint64_t d, double n1,
                          std::uint64_t nt) {
    const double F = n1 / static_cast<double>(nt);
    if (d == 1) {
        numZ += o1 - F;
        denZ += F * (1.0 - F);
    } else {
        numZ += o1 - static_cast<double>(d) * F;
        denZ += static_cast<double>(d) * F * (1.0 - F) * static_cast<double>(nt - d) /
                static_cast<double>(nt - 1);
    }
}

/// The class of a subject in a walk: `class_of_cell` of its cell, or `kNotCompared` for a cell
/// beyond it.
inline std::uint16_t walkClassOf(const SurvivalGroupObject& subject,
                                 const std::vector<std::uint16_t>& class_of_cell) {
    return subject.group < class_of_cell.size() ? class_of_cell[subject.group] : kNotCompared;
}

/// Calls `atRisk(class)` for every subject that takes part in a walk; returns their number.
template <class AtRisk>
std::uint64_t countAtRisk(const std::vector<SurvivalGroupObject>& group_vect,
                          const std::vector<std::uint16_t>& class_of_cell, AtRisk atRisk) {
    std::uint64_t nt = 0;
    for (const SurvivalGroupObject& subject : group_vect) {
        const std::uint16_t k = walkClassOf(subject, class_of_cell);
        if (k == kNotCompared) continue;
        atRisk(k);
        ++nt;
    }
    return nt;
}

/// The end of the run of equal times of time-ordered subjects that starts at `begin`.
inline std::size_t runEnd(const std::vector<SurvivalGroupObject>& group_vect, std::size_t begin) {
    const double time = group_vect[begin].time;
    std::size_t end = begin + 1;
    while (end < group_vect.size() && group_vect[end].time == time) ++end;
    return end;
}

/// Walks `group_vect`, which must be in ascending order of time. Every subject belongs to the
/// class `class_of_cell[group]` (0 .. classCount − 1), or takes no part when that is
/// `kNotCompared` or its cell lies beyond `class_of_cell`. Each class listed in `tested` is
/// compared with all other taking part; its sums end in `sums[class]` (resized to classCount,
/// untested classes left at 0).
void walkLogrank(const std::vector<SurvivalGroupObject>& group_vect,
                 const std::vector<std::uint16_t>& class_of_cell, std::uint16_t classCount,
                 const std::vector<std::uint16_t>& tested, std::vector<LogrankSums>& sums);

/// A walk with the arguments and results of `walkLogrank`.
using LogrankWalker = void (*)(const std::vector<SurvivalGroupObject>& group_vect,
                               const std::vector<std::uint16_t>& class_of_cell,
                               std::uint16_t classCount, const std::vector<std::uint16_t>& tested,
                               std::vector<LogrankSums>& sums);

/// The logrank chi-square numZ² / denZ, or 0 when the variance is not positive.
inline double logrankChiSquare(const LogrankSums& s) {
    return s.denZ > 0.0 ? s.numZ * s.numZ / s.denZ : 0.0;
}

}  // namespace zovek
