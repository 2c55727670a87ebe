// One pass over the time-ordered subjects feeds the logrank sums of every tested class, so the
// cells of a pair are all tested against the rest in a single walk.
#include "stats/LogrankWalk.hpp"

#include <cstddef>

namespace zovek {
namespace {

/// Members at risk and members and events in the current run, per class.
struct ClassCounts {
    std::uint64_t atRisk = 0;
    std::uint64_t members = 0;
    std::uint64_t events = 0;
};

/// Adds one run with `d` > 0 events to the sums of a class holding `n1` of the `nt` subjects at
/// risk before the run and `o1` of its events.
void addRun(LogrankSums& s, std::uint64_t o1, std::uint64_t d, std::uint64_t n1, std::uint64_t nt) {
    const double F = static_cast<double>(n1) / static_cast<double>(nt);
    if (d == 1) {
        s.numZ += static_cast<double>(o1) - F;
        s.denZ += F * (1.0 - F);
    } else {
        s.numZ += static_cast<double>(o1) - static_cast<double>(d) * F;
        s.denZ += static_cast<double>(d) * F * (1.0 - F) * static_cast<double>(nt - d) /
                  static_cast<double>(nt - 1);
    }
}

}  // namespace

void walkLogrank(const std::vector<SurvivalGroupObject>& group_vect,
                 const std::vector<std::uint16_t>& class_of_cell, std::uint16_t classCount,
                 const std::vector<std::uint16_t>& tested, std::vector<LogrankSums>& sums) {
    thread_local std::vector<ClassCounts> counts;
    counts.assign(classCount, ClassCounts{});
    sums.assign(classCount, LogrankSums{});

    const auto classOf = [&](const SurvivalGroupObject& subject) {
        return subject.group < class_of_cell.size() ? class_of_cell[subject.group] : kNotCompared;
    };
    std::uint64_t nt = 0;
    for (const SurvivalGroupObject& subject : group_vect) {
        const std::uint16_t k = classOf(subject);
        if (k == kNotCompared) continue;
        ++counts[k].atRisk;
        ++nt;
    }

    const std::size_t total = group_vect.size();
    std::size_t begin = 0;
    while (begin < total) {
        const double time = group_vect[begin].time;
        std::size_t end = begin + 1;
        while (end < total && group_vect[end].time == time) ++end;

        std::uint64_t d = 0;
        std::uint64_t runMembers = 0;
        for (std::size_t s = begin; s < end; ++s) {
            const std::uint16_t k = classOf(group_vect[s]);
            if (k == kNotCompared) continue;
            ++counts[k].members;
            ++runMembers;
            if (!group_vect[s].censoring) {
                ++counts[k].events;
                ++d;
            }
        }
        if (d > 0) {
            for (std::uint16_t k : tested)
                addRun(sums[k], counts[k].events, d, counts[k].atRisk, nt);
        }
        // Censored subjects of the run were at risk for its events; all leave after it.
        for (std::size_t s = begin; s < end; ++s) {
            const std::uint16_t k = classOf(group_vect[s]);
            if (k == kNotCompared) continue;
            counts[k].atRisk -= counts[k].members;
            counts[k].members = 0;
            counts[k].events = 0;
        }
        nt -= runMembers;
        begin = end;
    }
}

}  // namespace zovek
