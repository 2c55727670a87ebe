// Vector form of the "HLO-RANKING" labelling and contrast, written once with the compiler's
// generic vectors (BinaryKernelRankingLanes.inc) and compiled for the baseline, AVX2 and
// AVX-512. Ratios, counts and comparisons are those of the scalar walk, lane by lane.
#include "stats/engine/binary/BinaryKernelRanking.hpp"

#include <cstring>

// Functions taking or returning vectors stay inside this file and its versions.
#pragma GCC diagnostic ignored "-Wpsabi"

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

}  // namespace

void rankingStatisticOfLanes(BinaryKernelIsa isa, const BinaryLaneCells& cells, double targetParam,
                             bool twoTests, double* out) {
    RankedCells ranked;
    for (std::size_t cell = 0; cell < cells.cellCount(); ++cell) {
        if (cells.subjects[cell] == 0) continue;
        ranked.cell[ranked.count] = cell;
        ranked.n[ranked.count++] = static_cast<double>(cells.subjects[cell]);
    }
    double values[kStride];
    switch (isa) {
        case BinaryKernelIsa::Avx512:
            avx512::rankingLanes(ranked, cells, targetParam, twoTests, values);
            break;
        case BinaryKernelIsa::Avx2:
            avx2::rankingLanes(ranked, cells, targetParam, twoTests, values);
            break;
        default:
            portable::rankingLanes(ranked, cells, targetParam, twoTests, values);
            break;
    }
    std::memcpy(out, values, cells.lanes * sizeof(double));
}

}  // namespace zovek
