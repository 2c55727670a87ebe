// Vector form of the survival pair statistic across lanes. The body is written once with the
// compiler's generic vectors (SurvivalLaneWalkLanes.inc) and compiled for the baseline, AVX2
// and AVX-512; selections and masks replace the branches of the scalar walks, and every
// arithmetic operation is the scalar one applied to each lane (correctly rounded, never fused
// into another), the share of the subjects at risk computed exactly as its division would be,
// so all versions agree bit for bit with the statistic of each lane's own trait vector.
#include "stats/engine/survival/SurvivalLaneWalk.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

// Functions taking or returning vectors stay inside this file and its versions, so the change
// of calling convention for vectors that the compiler warns about never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "stats/LogrankWalk.hpp"

namespace zovek {
namespace {

/// The final contrast of one lane as cell masks: the tested group, the second tested group
/// (only in the two tests) and every cell taking part; nothing taking part means no contrast.
struct LaneContrast {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint64_t taking = 0;
};

/// The contrast that the labels of a lane call for (H and L masks of its cells).
LaneContrast chooseContrast(std::uint64_t high, std::uint64_t low, std::uint64_t allCells,
                            bool hVsL) {
    const std::uint64_t other = allCells & ~(high | low);
    if (hVsL) {
        if (high != 0 && low != 0) return {high, 0, high | low};
    } else if (high == 0) {
        if (low != 0 && other != 0) return {low, 0, low | other};
    } else if (low == 0) {
        if (other != 0) return {high, 0, high | other};
    } else if (other == 0) {
        return {high, 0, high | low};
    } else {
        return {high, low, allCells};
    }
    return {};
}

/// The result of a lane's contrast from the sums of its tested groups: the one test, or the
/// larger of the two tests, the second on a tie.
double contrastValue(double numZ, double denZ, double secondNumZ, double secondDenZ,
                     bool twoTests) {
    const LogrankSums first{numZ, denZ};
    const LogrankSums second{secondNumZ, secondDenZ};
    if (!twoTests || !(second.denZ > 0.0)) return logrankChiSquare(first);
    if (!(first.denZ > 0.0)) return logrankChiSquare(second);
    const double squared_HvsLO = logrankChiSquare(first);
    const double squared_LvsHO = logrankChiSquare(second);
    return squared_LvsHO >= squared_HvsLO ? squared_LvsHO : squared_HvsLO;
}

// One copy of the lane body per instruction-set version.
#define ZOVEK_LANE_BODY "stats/engine/survival/SurvivalLaneWalkLanes.inc"
#include "stats/engine/LaneVersions.inc"

/// `set` where the processor runs its walks: the AVX2 walks finish their quotients with fused
/// multiply-adds, which the processor's AVX2 does not promise.
LaneInstructionSet runnable(LaneInstructionSet set) {
#if defined(__x86_64__)
    static const bool fusedMultiplyAdd = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    if (set == LaneInstructionSet::Avx2 && !fusedMultiplyAdd) return LaneInstructionSet::Portable;
#endif
    return set;
}

std::size_t widthOf(LaneInstructionSet set) {
    switch (set) {
        case LaneInstructionSet::Avx512:
            return avx512::kVector;
        case LaneInstructionSet::Avx2:
            return avx2::kVector;
        default:
            return portable::kVector;
    }
}

/// The version for `lanes` lanes left over after the whole vectors of `set`: AVX2 where its
/// vector holds them (a few lanes walk as fast in a narrow vector as in a wide one, and their
/// divisions cost less), else `set` itself. The baseline version lacks 64-bit comparisons and
/// selections and is slower per vector than either.
LaneInstructionSet leftOverVersion(LaneInstructionSet set, std::size_t lanes) {
    if (set == LaneInstructionSet::Avx512 && lanes <= widthOf(LaneInstructionSet::Avx2)) {
        return LaneInstructionSet::Avx2;
    }
    return set;
}

void pairOfLaneRange(LaneInstructionSet set, const SurvivalLaneOrder& order,
                     const SurvivalLaneCells& cells, const SurvivalLaneOptions& options,
                     std::size_t firstLane, std::size_t endLane, double* out) {
    switch (set) {
        case LaneInstructionSet::Avx512:
            avx512::pairOfLanes(order, cells, options, firstLane, endLane, out);
            break;
        case LaneInstructionSet::Avx2:
            avx2::pairOfLanes(order, cells, options, firstLane, endLane, out);
            break;
        default:
            portable::pairOfLanes(order, cells, options, firstLane, endLane, out);
            break;
    }
}

}  // namespace

void survivalSharesAtRisk(LaneInstructionSet set, const double* atRisk, const double* nt,
                          std::size_t count, double* out) {
    switch (runnable(set)) {
        case LaneInstructionSet::Avx512:
            avx512::sharesAtRisk(atRisk, nt, count, out);
            break;
        case LaneInstructionSet::Avx2:
            avx2::sharesAtRisk(atRisk, nt, count, out);
            break;
        default:
            portable::sharesAtRisk(atRisk, nt, count, out);
            break;
    }
}

void survivalPairOfLanes(LaneInstructionSet set, const SurvivalLaneOrder& order,
                         const SurvivalLaneCells& cells, const SurvivalLaneOptions& options,
                         double* out) {
    set = runnable(set);
    // Whole vectors of `set`, then the lanes left over.
    const std::size_t whole = order.lanes / widthOf(set) * widthOf(set);
    if (whole > 0) pairOfLaneRange(set, order, cells, options, 0, whole, out);
    if (whole < order.lanes) {
        pairOfLaneRange(leftOverVersion(set, order.lanes - whole), order, cells, options, whole,
                        order.lanes, out);
    }
}

}  // namespace zovek
