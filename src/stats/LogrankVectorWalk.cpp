// Vector walks: the classes' counts and sums are arrays of a fixed width, every run updates all
// elements with the same loop, and one version per instruction set turns those loops into its
// vector instructions. The run arithmetic is `addLogrankRun`, shared with `walkLogrank`.
#include "stats/LogrankVectorWalk.hpp"

#include <array>
#include <cstddef>

namespace zovek {
namespace {

/// unit[k][j]: 1 where j == k. A run of one subject of class k adds row k to its counts.
constexpr std::array<std::array<double, kVectorWalkClasses>, kVectorWalkClasses> kUnit = [] {
    std::array<std::array<double, kVectorWalkClasses>, kVectorWalkClasses> unit{};
    for (std::size_t k = 0; k < kVectorWalkClasses; ++k) unit[k][k] = 1.0;
    return unit;
}();

/// `walkLogrank` for at most W classes. Classes that are not tested are walked as well and
/// their sums dropped; elements beyond the classes stay empty and add nothing that is kept.
template <std::size_t W>
[[gnu::always_inline]] inline void walkInWidth(const std::vector<SurvivalGroupObject>& group_vect,
                                               const std::vector<std::uint16_t>& class_of_cell,
                                               std::uint16_t classCount,
                                               const std::vector<std::uint16_t>& tested,
                                               std::vector<LogrankSums>& sums) {
    alignas(64) double atRisk[W] = {};
    alignas(64) double numZ[W] = {};
    alignas(64) double denZ[W] = {};
    alignas(64) double members[W];
    alignas(64) double events[W];

    const auto classOf = [&](const SurvivalGroupObject& subject) {
        return walkClassOf(subject, class_of_cell);
    };
    std::uint64_t nt =
        countAtRisk(group_vect, class_of_cell, [&](std::uint16_t k) { atRisk[k] += 1.0; });

    const std::size_t total = group_vect.size();
    std::size_t begin = 0;
    while (begin < total) {
        const std::size_t end = runEnd(group_vect, begin);

        if (end == begin + 1) {
            // A run of one subject, the common case without tied times.
            const std::uint16_t k = classOf(group_vect[begin]);
            begin = end;
            if (k == kNotCompared) continue;
            const double* unit = kUnit[k].data();
            if (!group_vect[end - 1].censoring) {
                for (std::size_t j = 0; j < W; ++j) {
                    addLogrankRun(numZ[j], denZ[j], unit[j], 1, atRisk[j], nt);
                }
            }
            for (std::size_t j = 0; j < W; ++j) atRisk[j] -= unit[j];
            --nt;
            continue;
        }

        for (std::size_t j = 0; j < W; ++j) members[j] = events[j] = 0.0;
        std::uint64_t d = 0;
        std::uint64_t runMembers = 0;
        for (std::size_t s = begin; s < end; ++s) {
            const std::uint16_t k = classOf(group_vect[s]);
            if (k == kNotCompared) continue;
            members[k] += 1.0;
            ++runMembers;
            if (!group_vect[s].censoring) {
                events[k] += 1.0;
                ++d;
            }
        }
        if (d > 0) {
            for (std::size_t j = 0; j < W; ++j) {
                addLogrankRun(numZ[j], denZ[j], events[j], d, atRisk[j], nt);
            }
        }
        // Censored subjects of the run were at risk for its events; all leave after it.
        for (std::size_t j = 0; j < W; ++j) atRisk[j] -= members[j];
        nt -= runMembers;
        begin = end;
    }

    sums.assign(classCount, LogrankSums{});
    for (std::uint16_t k : tested) sums[k] = {numZ[k], denZ[k]};
}

[[gnu::always_inline]] inline void walkInVectors(const std::vector<SurvivalGroupObject>& group_vect,
                                                 const std::vector<std::uint16_t>& class_of_cell,
                                                 std::uint16_t classCount,
                                                 const std::vector<std::uint16_t>& tested,
                                                 std::vector<LogrankSums>& sums) {
    if (classCount <= 4) {
        walkInWidth<4>(group_vect, class_of_cell, classCount, tested, sums);
    } else if (classCount <= 8) {
        walkInWidth<8>(group_vect, class_of_cell, classCount, tested, sums);
    } else if (classCount <= 12) {
        walkInWidth<12>(group_vect, class_of_cell, classCount, tested, sums);
    } else if (classCount <= kVectorWalkClasses) {
        walkInWidth<kVectorWalkClasses>(group_vect, class_of_cell, classCount, tested, sums);
    } else {
        walkLogrank(group_vect, class_of_cell, classCount, tested, sums);
    }
}

void walkPortable(const std::vector<SurvivalGroupObject>& group_vect,
                  const std::vector<std::uint16_t>& class_of_cell, std::uint16_t classCount,
                  const std::vector<std::uint16_t>& tested, std::vector<LogrankSums>& sums) {
    walkInVectors(group_vect, class_of_cell, classCount, tested, sums);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void walkAvx2(const std::vector<SurvivalGroupObject>& group_vect,
                                              const std::vector<std::uint16_t>& class_of_cell,
                                              std::uint16_t classCount,
                                              const std::vector<std::uint16_t>& tested,
                                              std::vector<LogrankSums>& sums) {
    walkInVectors(group_vect, class_of_cell, classCount, tested, sums);
}

__attribute__((target("avx512f"))) void walkAvx512(
    const std::vector<SurvivalGroupObject>& group_vect,
    const std::vector<std::uint16_t>& class_of_cell, std::uint16_t classCount,
    const std::vector<std::uint16_t>& tested, std::vector<LogrankSums>& sums) {
    walkInVectors(group_vect, class_of_cell, classCount, tested, sums);
}
#endif

}  // namespace

LogrankWalker vectorLogrankWalker(LaneInstructionSet set) {
    switch (set) {
#if defined(__x86_64__)
        case LaneInstructionSet::Avx2:
            return walkAvx2;
        case LaneInstructionSet::Avx512:
            return walkAvx512;
#endif
        default:
            return walkPortable;
    }
}

}  // namespace zovek
