// Vector form of the "HLO-RANKING" labelling and contrast, written once with the compiler's
// generic vectors (BinaryKernelRankingLanes.inc) and compiled for the baseline, AVX2 and
// AVX-512. Ratios, counts and comparisons are those of the scalar walk, lane by lane.
#include "stats/engine/binary/BinaryKernelRanking.hpp"

#include <cstring>

#include "stats/BinaryChiSquare.hpp"

namespace zovek {
namespace {

constexpr std::size_t kStride = BinaryLaneCells::kStride;

#define ZOVEK_LANE_BODY "stats/engine/binary/BinaryKernelRankingLanes.inc"
#include "stats/engine/LaneVersions.inc"

void rankingOfVersion(InstructionSet set, const OccupiedCells& ranked, const BinaryLaneCells& cells,
                      double targetParam, AnalysisOption analysis, double* values) {
    ZOVEK_ON_LANE_VERSION(set, rankingLanes(ranked, cells, targetParam, analysis, values));
}

}  // namespace

void rankingStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells, double targetParam,
                             AnalysisOption analysis, double* out) {
    const OccupiedCells ranked(cells);
    double values[kStride];
    rankingOfVersion(set, ranked, cells, targetParam, analysis, values);
    std::memcpy(out, values, cells.lanes * sizeof(double));
}

}  // namespace zovek
