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

}  // namespace

void walkLogrank(const std::vector<SurvivalGroupObject>& group_vect,
                 const std::vector<std::uint16_t>& class_of_cell, std::uint16_t classCount,
                 const std::vector<std::uint16_t>& tested, std::vector<LogrankSums>& sums) {
    thread_local std::vector<ClassCounts> counts;
    counts.assign(classCount, ClassCounts{});
    sums.assign(classCount, LogrankSums{});

    const auto classOf = [&](const SurvivalGroupObject& subject) {
        return walkClassOf(subject, class_of_cell);
    };
    std::uint64_t nt =
        countAtRisk(group_vect, class_of_cell, [&](std::uint16_t k) { ++counts[k].atRisk; });

    const std::size_t total = group_vect.size();
    std::size_t begin = 0;
    while (begin < total) {
        const std::size_t end = runEnd(group_vect, begin);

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
                addLogrankRun(sums[k].numZ, sums[k].denZ, static_cast<double>(counts[k].events), d,
                              static_cast<double>(counts[k].atRisk), nt);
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
