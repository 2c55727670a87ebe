// Vector form of the one-cell-approach labelling and contrast. The body is written once with
// the compiler's generic vectors (BinaryKernelOneCellLanes.inc) and compiled for the baseline,
// AVX2 and AVX-512; selections replace the branches of the scalar code, and every arithmetic
// operation is the scalar one applied to each lane (correctly rounded, never fused), so all
// versions agree bit for bit.
#include "stats/engine/binary/BinaryKernelOneCell.hpp"

#include <cstring>
#include <limits>

#include "stats/BinaryChiSquare.hpp"

namespace zovek {
namespace {

constexpr std::size_t kStride = BinaryLaneCells::kStride;
constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 52;

// One copy of the lane body per instruction-set version.
#define ZOVEK_LANE_BODY "stats/engine/binary/BinaryKernelOneCellLanes.inc"
#include "stats/engine/LaneVersions.inc"

}  // namespace

std::uint64_t oneCellInexactLanes(const BinaryLaneCells& cells) {
    std::uint64_t knownSubjects = 0;
    for (std::size_t cell = 0; cell < cells.cellCount(); ++cell)
        knownSubjects += cells.subjects[cell];
    std::uint64_t inexact = 0;
    for (std::size_t lane = 0; lane < cells.lanes; ++lane) {
        const std::uint64_t affected = cells.affected_amount[lane];
        const std::uint64_t unaffected = cells.unaffected_amount[lane];
        const std::uint64_t knownAffected = cells.knownAffected[lane];
        const bool exact = affected < kExactLimit && unaffected < kExactLimit &&
                           knownSubjects < kExactLimit && knownAffected <= affected &&
                           knownSubjects - knownAffected <= unaffected;
        if (!exact) inexact |= std::uint64_t{1} << lane;
    }
    return inexact;
}

namespace {

void oneCellOfVersion(InstructionSet set, const BinaryLaneCells& cells, double minGroupSize,
                      double criticalValue, AnalysisOption analysis, double* values) {
    ZOVEK_ON_LANE_VERSION(set, oneCellLanes(cells, minGroupSize, criticalValue, analysis, values));
}

}  // namespace

void oneCellStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells,
                             std::uint16_t minGroupSize, double criticalValue,
                             AnalysisOption analysis, double* out) {
    double values[kStride];
    oneCellOfVersion(set, cells, minGroupSize, criticalValue, analysis, values);
    std::memcpy(out, values, cells.lanes * sizeof(double));
}

}  // namespace zovek
