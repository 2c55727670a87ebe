// Vector form of the logistic fits of the binary pair statistics, written once with the
// compiler's generic vectors (BinaryKernelFitLanes.inc) over the fit of LogisticFitPasses.hpp and
// compiled for the baseline, AVX2 and AVX-512. The retained table and the design depend on the
// cells' sizes only, which every lane shares, so they are formed once for all lanes.
#include "stats/engine/binary/BinaryKernelFit.hpp"

#include <cmath>
#include <cstring>

// Functions taking or returning vectors stay inside this file and its versions.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "stats/BinaryAdjustedPair.hpp"
#include "stats/BinaryChiSquare.hpp"
#include "stats/BinaryEpistasis.hpp"
#include "stats/LogisticTable.hpp"

namespace zovek {
namespace {

constexpr std::size_t kStride = BinaryLaneCells::kStride;

// The structure that every lane's table shares: its non-empty cells (positions in the full
// table, row by row) with their sizes, and the design fitted to them.
struct FitTable {
    std::size_t K = 0;
    std::size_t cell[kSmallCells];
    double totals[kSmallCells];
    LogisticTable table;
    LogisticDesign design;

    explicit FitTable(const BinaryLaneCells& cells)
        : table(makeLogisticTable(cells.laneCounts(0))) {
        for (std::size_t c = 0; c < cells.cellCount(); ++c) {
            if (cells.subjects[c] == 0) continue;
            cell[K] = c;
            totals[K++] = static_cast<double>(cells.subjects[c]);
        }
    }
};

#define ZOVEK_LANE_BODY "stats/engine/binary/BinaryKernelFitLanes.inc"
#include "stats/engine/LaneVersions.inc"

}  // namespace

void epistasisStatisticOfLanes(BinaryKernelIsa isa, const BinaryLaneCells& cells,
                               bool likelihoodRatio, double* out) {
    FitTable table(cells);
    table.design = coDominantDesign(table.table, true, true);
    double values[kStride] = {};
    // A single retained cell: the main effects fit it exactly.
    if (table.design.cols >= 2) {
        switch (isa) {
            case BinaryKernelIsa::Avx512:
                avx512::epistasisLanes(table, cells, likelihoodRatio, values);
                break;
            case BinaryKernelIsa::Avx2:
                avx2::epistasisLanes(table, cells, likelihoodRatio, values);
                break;
            default:
                portable::epistasisLanes(table, cells, likelihoodRatio, values);
                break;
        }
    }
    std::memcpy(out, values, cells.lanes * sizeof(double));
}

std::uint64_t adjustedStatisticOfLanes(BinaryKernelIsa isa, const BinaryLaneCells& cells,
                                       AdjustOption adjustOption, bool adjustFirst,
                                       bool adjustSecond, std::uint16_t minGroupSize,
                                       double criticalValue, double* out) {
    FitTable table(cells);
    table.design = adjustmentDesign(table.table, adjustOption, adjustFirst, adjustSecond);
    double values[kStride] = {};
    std::uint64_t aliased = 0;
    if (adjustmentDesignDefined(table.design)) {
        switch (isa) {
            case BinaryKernelIsa::Avx512:
                aliased = avx512::adjustedLanes(table, cells, minGroupSize, criticalValue, values);
                break;
            case BinaryKernelIsa::Avx2:
                aliased = avx2::adjustedLanes(table, cells, minGroupSize, criticalValue, values);
                break;
            default:
                aliased =
                    portable::adjustedLanes(table, cells, minGroupSize, criticalValue, values);
                break;
        }
    }
    std::memcpy(out, values, cells.lanes * sizeof(double));
    return aliased;
}

}  // namespace zovek
