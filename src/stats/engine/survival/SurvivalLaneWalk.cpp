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
                            AnalysisOption analysis) {
    switch (analysis) {
        case AnalysisOption::HVsL:
            if (high != 0 && low != 0) return {high, 0, high | low};
            return {};
        // The statistic runs the two tests under every option but H against L.
        case AnalysisOption::Unset:
        case AnalysisOption::TwoTests:
            break;
    }
    const std::uint64_t other = allCells & ~(high | low);
    if (high == 0) {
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

std::size_t widthOf(InstructionSet set) { ZOVEK_ON_LANE_VERSION(set, kVector); }

/// The version for `lanes` lanes left over after the whole vectors of `set`: AVX2 where its
/// vector holds them (a few lanes walk as fast in a narrow vector as in a wide one, and their
/// divisions cost less), else `set` itself. The baseline version lacks 64-bit comparisons and
/// selections and is slower per vector than either.
InstructionSet leftOverVersion(InstructionSet set, std::size_t lanes) {
    if (set == InstructionSet::Avx512 && lanes <= widthOf(InstructionSet::Avx2)) {
        return InstructionSet::Avx2;
    }
    return set;
}

void pairOfLaneRange(InstructionSet set, const SurvivalLaneOrder& order,
                     const SurvivalLaneCells& cells, const SurvivalLaneOptions& options,
                     std::size_t firstLane, std::size_t endLane, double* out) {
    ZOVEK_ON_LANE_VERSION(set, pairOfLanes(order, cells, options, firstLane, endLane, out));
}

}  // namespace

void survivalSharesAtRisk(InstructionSet set, const double* atRisk, const double* nt,
                          std::size_t count, double* out) {
    ZOVEK_ON_LANE_VERSION(set, sharesAtRisk(atRisk, nt, count, out));
}

void survivalPairOfLanes(InstructionSet set, const SurvivalLaneOrder& order,
                         const SurvivalLaneCells& cells, const SurvivalLaneOptions& options,
                         double* out) {
    // Whole vectors of `set`, then the lanes left over.
    const std::size_t whole = order.lanes / widthOf(set) * widthOf(set);
    if (whole > 0) pairOfLaneRange(set, order, cells, options, 0, whole, out);
    if (whole < order.lanes) {
        pairOfLaneRange(leftOverVersion(set, order.lanes - whole), order, cells, options, whole,
                        order.lanes, out);
    }
}

}  // namespace zovek
