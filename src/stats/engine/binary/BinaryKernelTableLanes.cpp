// Selection of the binary lane kernels by the run settings.
#include "stats/engine/binary/BinaryKernelTableLanes.hpp"

#include "app/RunSettings.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/engine/binary/BinaryKernelFit.hpp"
#include "stats/engine/binary/BinaryKernelOneCell.hpp"
#include "stats/engine/binary/BinaryKernelRanking.hpp"

namespace zovek {

// Picks the lane kernel that fits the statistic and the run settings, lets it write `out`, and
// returns the lanes whose values must come from elsewhere. Adjusted pairs are settled before the
// mode is looked at, so the mode has no say in them. Every path that runs a kernel reports the
// lanes of `oneCellInexactLanes`, while a path without a kernel leaves `out` untouched and returns
// all 64 bits, also those beyond `cells.lanes`.
std::uint64_t tableStatisticOfLanes(InstructionSet set, const BinaryLaneCells& cells,
                                    BinaryLaneStatistic statistic, bool adjustFirst,
                                    bool adjustSecond, double* out) {
    constexpr std::uint64_t kEveryLane = ~std::uint64_t{0};
    if (statistic == BinaryLaneStatistic::AdjustedPair) {
        // A lane is left out as soon as either side names it: 0b0010 from the kernel and 0b1000
        // from the inexact lanes give 0b1010.
        return adjustedStatisticOfLanes(set, cells, settings.adjustOption, adjustFirst,
                                        adjustSecond, settings.minGroupSizeParam,
                                        chiSquare1DfCriticalValue(settings.pvalParam), out) |
               oneCellInexactLanes(cells);
    }
    switch (settings.mainModeOption) {
        case MainModeOption::HloMode:
            // The one-cell approach has a lane kernel of its own; every other generation ranks.
            if (settings.generationOption == GenerationOption::OneCellApproach) return kEveryLane;
            rankingStatisticOfLanes(set, cells, settings.targetParam, settings.analysisOption,
                                    out);
            return oneCellInexactLanes(cells);
        case MainModeOption::KivLikeMode:
            return kEveryLane;
        default:
            break;
    }
    // The classical tests of "TRADITIONAL-MODE" and "MULTI-MODE".
    if (statistic == BinaryLaneStatistic::Pair &&
        settings.hypothesisOption != HypothesisOption::Association) {
        epistasisStatisticOfLanes(set, cells,
                                  settings.testTypeOption == TestTypeOption::LikelihoodRatio, out);
        return oneCellInexactLanes(cells);
    }
    return kEveryLane;
}

}  // namespace zovek
