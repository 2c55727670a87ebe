// Vector form of the "HLO-RANKING" labelling and contrast, written once with the compiler's
// generic vectors (BinaryKernelRankingLanes.inc) and compiled for the baseline, AVX2 and
// AVX-512. Ratios, counts and comparisons are those of the scalar walk, lane by lane.
#include "stats/engine/binary/BinaryKernelRanking.hpp"

#include <cstring>

#include "stats/BinaryChiSquare.hpp"

namespace zovek {
namespace {

constexpr std::size_t kStride = BinaryLaneCells::kStride;

// The cells that hold subjects (the same in every lane), with their sizes as doubles.
struct RankedCells {
    std::size_t count = 0;
    std::size_t cell[kSmallCells];
    double n[kSmallCells];
};

#define ZOVEK_LANE_BODY "stats/engine/binary/BinaryKernelRankingLanes.inc"
#include "stats/engine/LaneVersions.inc"

void rankingOfVersion(InstructionSet set, const RankedCells& ranked, const BinaryLaneCells& cells,
                      double targetParam, AnalysisOption analysis, double* values) {
    ZOVEK_ON_LANE_VERSION(set, rankingLanes(ranked, cells, targetParam, analysis, values));
}

}  // namespace

void rankingStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells, double targetParam,
                             AnalysisOption analysis, double* out) {
    RankedCells ranked;
    for (std::size_t cell = 0; cell < cells.cellCount(); ++cell) {
        if (cells.subjects[cell] == 0) continue;
        ranked.cell[ranked.count] = cell;
        ranked.n[ranked.count++] = static_cast<double>(cells.subjects[cell]);
    }
    double values[kStride];
    rankingOfVersion(set, ranked, cells, targetParam, analysis, values);
    std::memcpy(out, values, cells.lanes * sizeof(double));
}

}  // namespace zovek
