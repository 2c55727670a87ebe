// Vector form of the logistic fits of the binary pair statistics, written once with the
// compiler's generic vectors (BinaryKernelFitLanes.inc) over the fit of LogisticFitPasses.hpp and
// compiled for the baseline, AVX2 and AVX-512. The retained table and the design depend on the
// cells' sizes only, which every lane shares, so they are formed once for all lanes.
#include "stats/engine/binary/BinaryKernelFit.hpp"

#include <cmath>
#include <cstring>

#include "stats/BinaryAdjustedPair.hpp"
#include "stats/BinaryChiSquare.hpp"
#include "stats/BinaryEpistasis.hpp"
#include "stats/LogisticTable.hpp"
#include "stats/engine/LibraryMath.hpp"

namespace zovek {
namespace {

constexpr std::size_t kStride = BinaryLaneCells::kStride;

// The structure that every lane's table shares: its non-empty cells and the design fitted to
// them.
struct FitTable {
    OccupiedCells occupied;
    LogisticTable table;
    LogisticDesign design;

    explicit FitTable(const BinaryLaneCells& cells)
        : occupied(cells), table(makeLogisticTable(cells.laneCounts(0))) {}
};

#define ZOVEK_LANE_BODY "stats/engine/binary/BinaryKernelFitLanes.inc"
#include "stats/engine/LaneVersions.inc"

void epistasisOfVersion(InstructionSet set, const FitTable& table, const BinaryLaneCells& cells,
                        bool likelihoodRatio, double* values) {
    ZOVEK_ON_LANE_VERSION(set, epistasisLanes(table, cells, likelihoodRatio, values));
}

std::uint64_t adjustedOfVersion(InstructionSet set, const FitTable& table,
                                const BinaryLaneCells& cells, std::uint16_t minGroupSize,
                                double criticalValue, double* values) {
    ZOVEK_ON_LANE_VERSION(set, adjustedLanes(table, cells, minGroupSize, criticalValue, values));
}

}  // namespace

void epistasisStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells,
                               bool likelihoodRatio, double* out) {
    FitTable table(cells);
    table.design = coDominantDesign(table.table, true, true);
    double values[kStride] = {};
    // A single retained cell: the main effects fit it exactly.
    if (table.design.cols >= 2) {
        epistasisOfVersion(set, table, cells, likelihoodRatio, values);
    }
    std::memcpy(out, values, cells.lanes * sizeof(double));
}

std::uint64_t adjustedStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells,
                                       AdjustOption adjustOption, bool adjustFirst,
                                       bool adjustSecond, std::uint16_t minGroupSize,
                                       double criticalValue, double* out) {
    FitTable table(cells);
    table.design = adjustmentDesign(table.table, adjustOption, adjustFirst, adjustSecond);
    double values[kStride] = {};
    std::uint64_t aliased = 0;
    if (adjustmentDesignDefined(table.design)) {
        aliased = adjustedOfVersion(set, table, cells, minGroupSize, criticalValue, values);
    }
    std::memcpy(out, values, cells.lanes * sizeof(double));
    return aliased;
}

}  // namespace zovek
