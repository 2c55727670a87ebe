// Vector form of the continuous one-cell-approach labelling and contrast. The body is written
// once with the compiler's generic vectors (ContinuousKernelOneCellLanes.inc) and compiled for
// the baseline, AVX2 and AVX-512; selections replace the branches of the scalar code, and every
// arithmetic operation is the scalar one applied to each lane (correctly rounded, never fused),
// so all versions agree bit for bit.
#include "stats/engine/continuous/ContinuousKernelOneCell.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stats/CriticalValues.hpp"
#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/LaneRows.hpp"

namespace zovek {
namespace {

/// Subjects below this make every size, n × (n − 1) included, an exact double.
constexpr std::uint64_t kExactSubjects = std::uint64_t{1} << 26;
constexpr double kZeroDenominatorValue = 9999999999.0;

// One copy of the lane body per instruction-set version.
#define ZOVEK_LANE_BODY "stats/engine/continuous/ContinuousKernelOneCellLanes.inc"
#include "stats/engine/LaneVersions.inc"

}  // namespace

bool continuousOneCellLanesExact(const ContinuousLaneSummaries& cells) {
    std::uint64_t subjects = 0;
    for (std::size_t c = 0; c < cells.cells; ++c) subjects += cells.n[c];
    return subjects < kExactSubjects;
}

namespace {

void oneCellOfVersion(InstructionSet set, const ContinuousLaneSummaries& cells,
                      const ContinuousOneCellOptions& options, double* values) {
    ZOVEK_ON_LANE_VERSION(set, oneCellLanes(cells, options, values));
}

std::uint64_t screenOfVersion(InstructionSet set, const ContinuousOnePassCells& pass,
                              const ContinuousOneCellOptions& options, const double* floor,
                              double* out) {
    ZOVEK_ON_LANE_VERSION(set, screenOneCellLanes(pass, options, floor, out));
}

}  // namespace

void continuousOneCellStatisticOfLanes(InstructionSet set, const ContinuousLaneSummaries& cells,
                                       const ContinuousOneCellOptions& options, double* out) {
    alignas(64) double values[LaneRows::kMaxLanes];
    oneCellOfVersion(set, cells, options, values);
    std::memcpy(out, values, cells.lanes * sizeof(double));
}

std::size_t continuousLaneVector(InstructionSet set) { ZOVEK_ON_LANE_VERSION(set, kVector); }

std::uint64_t continuousOneCellScreenOfLanes(InstructionSet set, const ContinuousOnePassCells& pass,
                                             const ContinuousOneCellOptions& options,
                                             const double* floor, double* out) {
    const std::size_t lanes = pass.cells.lanes;
    alignas(64) double floors[LaneRows::kMaxLanes];
    alignas(64) double values[LaneRows::kMaxLanes];
    std::copy(floor, floor + lanes, floors);
    std::fill(floors + lanes, floors + LaneRows::kMaxLanes, 0.0);
    const std::uint64_t exact = screenOfVersion(set, pass, options, floors, values);
    std::memcpy(out, values, lanes * sizeof(double));
    return exact;
}

}  // namespace zovek
