// The traditional tests (association, additive, epistasis) and the main-effect adjusted pair
// statistic of a continuous trait on every lane of a block at once. The part that depends on
// the cell sizes alone (the designs, their decompositions, the bordered cell indicators, the
// critical value) is made once for all lanes, as the statistic makes it for one; the fits of
// the cell means then run several lanes to a vector of doubles, every lane making the
// statistic's operations in the same order, so its value is the statistic's to the bit.
#pragma once

#include <cstdint>

#include "app/RunSettings.hpp"
#include "stats/ContinuousMainEffects.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCell.hpp"

namespace zovek {

/// The run settings the traditional tests depend on.
struct ContinuousTraditionalOptions {
    HypothesisOption hypothesis = HypothesisOption::Unset;
    bool fTest = false;
};

/// The run settings the adjusted statistic depends on.
struct ContinuousAdjustOptions {
    MainEffectsCoding coding = MainEffectsCoding::CoDominant;
    bool adjustSnp1 = false;
    bool adjustSnp2 = false;
    double minGroupSize = 0.0;
    double pval = 0.0;
};

/// out[lane], lane < cells.lanes: the traditional one-marker statistic of the `dim1` cells.
void continuousTraditionalMarkerOfLanes(InstructionSet set, const ContinuousLaneSummaries& cells,
                                        std::uint16_t dim1,
                                        const ContinuousTraditionalOptions& options, double* out);

/// out[lane]: the traditional pair statistic of the `dim1` × `dim2` cells, row after row.
void continuousTraditionalPairOfLanes(InstructionSet set, const ContinuousLaneSummaries& cells,
                                      std::uint16_t dim1, std::uint16_t dim2,
                                      const ContinuousTraditionalOptions& options, double* out);

/// out[lane]: the main-effect adjusted pair statistic of the `dim1` × `dim2` cells.
void continuousAdjustedPairOfLanes(InstructionSet set, const ContinuousLaneSummaries& cells,
                                   std::uint16_t dim1, std::uint16_t dim2,
                                   const ContinuousAdjustOptions& options, double* out);

}  // namespace zovek
