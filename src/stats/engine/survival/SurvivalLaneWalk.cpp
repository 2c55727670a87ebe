// Vector form of the survival pair statistic across lanes. The body is written once with the
// compiler's generic vectors (SurvivalLaneWalkLanes.inc) and compiled for the baseline, AVX2
// and AVX-512; selections and masks replace the branches of the scalar walks, and every
// arithmetic operation is the scalar one applied to each lane (correctly rounded, never fused
// into another), the share of the subjects at risk computed exactly as its division would be,
// so all versions agree bit for bit with the statistic of each lane's own trait vector. The
// walks take any list of lanes, so that only the lanes that need a walk make one.
#include "stats/engine/survival/SurvivalLaneWalk.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "stats/LogrankWalk.hpp"
#include "stats/engine/survival/SurvivalLabelBounds.hpp"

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

/// Calls walk(version, first, taken) for the `count` listed lanes a vector at a time: whole
/// vectors of `set`, then the lanes left over in their own version.
template <class Walk>
void byVectors(InstructionSet set, std::size_t count, Walk walk) {
    for (std::size_t first = 0; first < count;) {
        const std::size_t rest = count - first;
        const InstructionSet version = rest >= widthOf(set) ? set : leftOverVersion(set, rest);
        const std::size_t taken = std::min(rest, widthOf(version));
        walk(version, first, taken);
        first += taken;
    }
}

/// The labels of the `count` lanes of `lanes` by their labelling walks.
void walkLabelsOf(InstructionSet set, const SurvivalLaneOrder& order,
                  const SurvivalLaneCells& cells, const SurvivalTestedCells& tested,
                  double criticalValue, const std::size_t* lanes, std::size_t count,
                  std::uint64_t* high, std::uint64_t* low) {
    byVectors(set, count, [&](InstructionSet version, std::size_t first, std::size_t taken) {
        ZOVEK_ON_LANE_VERSION(version, walkLabels(order, cells, tested, criticalValue,
                                                  lanes + first, taken, high, low));
    });
}

/// out[lane] for the `count` lanes of `lanes`: the value of each one's contrast.
void walkContrastsOf(InstructionSet set, const SurvivalLaneOrder& order,
                     const SurvivalLaneCells& cells, const std::size_t* lanes, std::size_t count,
                     const LaneContrast* contrast, double* out) {
    byVectors(set, count, [&](InstructionSet version, std::size_t first, std::size_t taken) {
        ZOVEK_ON_LANE_VERSION(version,
                              walkContrasts(order, cells, lanes + first, taken, contrast, out));
    });
}

}  // namespace

void survivalSharesAtRisk(InstructionSet set, const double* atRisk, const double* nt,
                          std::size_t count, double* out) {
    ZOVEK_ON_LANE_VERSION(set, sharesAtRisk(atRisk, nt, count, out));
}

void survivalPairOfLanes(InstructionSet set, const SurvivalLaneOrder& order,
                         const SurvivalLaneCells& cells, const SurvivalLaneOptions& options,
                         double* out) {
    SurvivalTestedCells tested;
    for (std::size_t c = 0; c < cells.cells; ++c) {
        const std::uint64_t n1 = cells.size[c];
        if (n1 >= options.minGroupSize && cells.subjects - n1 >= options.minGroupSize) {
            tested.cell[tested.count++] = static_cast<std::uint8_t>(c);
        }
    }
    std::fill(out, out + order.lanes, 0.0);
    // Every cell 'O': nothing to contrast.
    if (tested.count == 0) return;

    // The labels from the bounded prefix sums; the walks only where the bound leaves them open.
    std::uint64_t high[kMaxSurvivalLanes];
    std::uint64_t low[kMaxSurvivalLanes];
    std::size_t lanes[kMaxSurvivalLanes];
    std::uint64_t openLanes = 0;
    boundedLaneLabels(order, cells, tested, options.criticalValue, high, low, openLanes);
    std::size_t open = 0;
    for (std::size_t lane = 0; lane < order.lanes; ++lane) {
        if ((openLanes >> lane) & 1) lanes[open++] = lane;
    }
    if (open > 0) {
        walkLabelsOf(set, order, cells, tested, options.criticalValue, lanes, open, high, low);
    }

    // Only the lanes whose labels call for a contrast walk again.
    LaneContrast contrast[kMaxSurvivalLanes];
    std::size_t contrasted = 0;
    const std::uint64_t allCells = (std::uint64_t{1} << cells.cells) - 1;
    for (std::size_t lane = 0; lane < order.lanes; ++lane) {
        contrast[lane] = chooseContrast(high[lane], low[lane], allCells, options.analysis);
        if (contrast[lane].taking != 0) lanes[contrasted++] = lane;
    }
    if (contrasted > 0) walkContrastsOf(set, order, cells, lanes, contrasted, contrast, out);
}

}  // namespace zovek
