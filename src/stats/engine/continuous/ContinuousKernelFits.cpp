// Vector form of the continuous traditional tests and of the adjusted pair statistic: the
// sizes-only part once per evaluation, then the lane templates of the tests
// (ContinuousTraditionalLanes.hpp, ContinuousAdjustLanes.hpp) instantiated with the compiler's
// generic vectors (ContinuousKernelFitsLanes.inc) for the baseline, AVX2 and AVX-512. Every
// arithmetic operation is the scalar one applied to each lane (correctly rounded, never fused),
// so all versions agree bit for bit.
#include "stats/engine/continuous/ContinuousKernelFits.hpp"

#include <cstring>

#include "stats/ContinuousAdjustLanes.hpp"
#include "stats/ContinuousTraditionalLanes.hpp"
#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/LaneRows.hpp"

namespace zovek {
namespace {

// One copy of the lane body per instruction-set version.
#define ZOVEK_LANE_BODY "stats/engine/continuous/ContinuousKernelFitsLanes.inc"
#include "stats/engine/LaneVersions.inc"

// The cell sizes of the lanes (those of every lane) as the designs read them.
struct CellSizes {
    GroupObject cells[kMaxBlockCells];
    explicit CellSizes(const ContinuousLaneSummaries& lanes) {
        for (std::size_t c = 0; c < lanes.cells; ++c) cells[c].n = lanes.n[c];
    }
};

// Copies the statistics of the block's lanes out of the vector-padded values.
void copyLanes(const ContinuousLaneSummaries& lanes, const double* values, double* out) {
    std::memcpy(out, values, lanes.lanes * sizeof(double));
}

void associationOfVersion(InstructionSet set, const ContinuousLaneSummaries& lanes,
                          std::size_t categories, bool fTest, double* values) {
    ZOVEK_ON_LANE_VERSION(set, associationLanes(lanes, categories, fTest, values));
}

void additiveOfVersion(InstructionSet set, const ContinuousLaneSummaries& lanes,
                       const LeastSquaresDesign& design, bool fits, double* values) {
    ZOVEK_ON_LANE_VERSION(set, additiveLanes(lanes, design, fits, values));
}

void epistasisOfVersion(InstructionSet set, const ContinuousLaneSummaries& lanes,
                        const MainEffectsFit& fit, bool fTest, double* values) {
    ZOVEK_ON_LANE_VERSION(set, epistasisLanes(lanes, fit, fTest, values));
}

void adjustedOfVersion(InstructionSet set, const ContinuousLaneSummaries& lanes,
                       const AdjustedPairDesign& design, double* values) {
    ZOVEK_ON_LANE_VERSION(set, adjustedLanes(lanes, design, values));
}

}  // namespace

void continuousTraditionalMarkerOfLanes(InstructionSet set, const ContinuousLaneSummaries& lanes,
                                        std::uint16_t dim1,
                                        const ContinuousTraditionalOptions& options, double* out) {
    alignas(64) double values[LaneRows::kMaxLanes];
    if (options.hypothesis == HypothesisOption::Association) {
        associationOfVersion(set, lanes, dim1, options.fTest, values);
    } else {
        const CellSizes sizes(lanes);
        LeastSquaresDesign design(dim1, 2);
        const bool fits =
            continuous_lanes::loadAdditiveDesign(GroupObjectCells{sizes.cells}, dim1, design);
        additiveOfVersion(set, lanes, design, fits, values);
    }
    copyLanes(lanes, values, out);
}

void continuousTraditionalPairOfLanes(InstructionSet set, const ContinuousLaneSummaries& lanes,
                                      std::uint16_t dim1, std::uint16_t dim2,
                                      const ContinuousTraditionalOptions& options, double* out) {
    alignas(64) double values[LaneRows::kMaxLanes];
    if (options.hypothesis == HypothesisOption::Association) {
        std::size_t dimfull = 0;
        for (std::size_t c = 0; c < lanes.cells; ++c) dimfull += lanes.n[c] != 0 ? 1 : 0;
        associationOfVersion(set, lanes, dimfull, options.fTest, values);
    } else {
        const CellSizes sizes(lanes);
        const MainEffectsFit fit(sizes.cells, dim1, dim2, MainEffectsCoding::CoDominant, true,
                                 true);
        epistasisOfVersion(set, lanes, fit, options.fTest, values);
    }
    copyLanes(lanes, values, out);
}

void continuousAdjustedPairOfLanes(InstructionSet set, const ContinuousLaneSummaries& lanes,
                                   std::uint16_t dim1, std::uint16_t dim2,
                                   const ContinuousAdjustOptions& options, double* out) {
    alignas(64) double values[LaneRows::kMaxLanes];
    const CellSizes sizes(lanes);
    const AdjustedPairDesign design(sizes.cells, dim1, dim2, options.coding, options.adjustSnp1,
                                    options.adjustSnp2, options.minGroupSize, options.pval);
    adjustedOfVersion(set, lanes, design, values);
    copyLanes(lanes, values, out);
}

}  // namespace zovek
