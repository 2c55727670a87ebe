// Vector form of the one-cell-approach labelling and contrast. The body is written once with
// the compiler's generic vectors (BinaryKernelOneCellLanes.inc) and compiled for the baseline,
// AVX2 and AVX-512; selections replace the branches of the scalar code, and every arithmetic
// operation is the scalar one applied to each lane (correctly rounded, never fused), so all
// versions agree bit for bit.
#include "stats/engine/binary/BinaryKernelOneCell.hpp"

#include <cstring>
#include <limits>

// Functions taking or returning vectors stay inside this file and its versions, so the change
// of calling convention for vectors that the compiler warns about never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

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

void oneCellStatisticOfLanes(BinaryKernelIsa isa, const BinaryLaneCells& cells,
                             std::uint16_t minGroupSize, double criticalValue, bool twoTests,
                             double* out) {
    double values[kStride];
    switch (isa) {
        case BinaryKernelIsa::Avx512:
            avx512::oneCellLanes(cells, minGroupSize, criticalValue, twoTests, values);
            break;
        case BinaryKernelIsa::Avx2:
            avx2::oneCellLanes(cells, minGroupSize, criticalValue, twoTests, values);
            break;
        default:
            portable::oneCellLanes(cells, minGroupSize, criticalValue, twoTests, values);
            break;
    }
    std::memcpy(out, values, cells.lanes * sizeof(double));
}

}  // namespace zovek
