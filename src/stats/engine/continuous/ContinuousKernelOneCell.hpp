// "HLO-MODE" with "ONE-CELL-APPROACH" for a continuous trait on every lane of a block at once:
// the per-cell t tests, the pooling by label and the final contrast, several lanes to a vector
// of doubles. Each lane goes through exactly the operations of the statistic's own labelling
// and contrast, in the same order, so its value is the statistic's to the bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/RunSettings.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {

/// The cell summaries of all lanes of one evaluation, cell c of lane l at c × stride + l; the
/// cell sizes are those of every lane. `stride` is a multiple of 8.
struct ContinuousLaneSummaries {
    std::size_t cells = 0;
    std::size_t lanes = 0;
    std::size_t stride = 0;
    const std::uint32_t* n = nullptr;
    const double* sum = nullptr;
    const double* average = nullptr;
    const double* varnum = nullptr;
};

/// The run settings the one-cell statistic depends on.
struct ContinuousOneCellOptions {
    double minGroupSize = 0.0;
    double pval = 0.0;
    bool unequalVar = false;
    AnalysisOption analysis = AnalysisOption::Unset;  ///< the final contrast
};

/// False when the cells hold so many subjects that the group sizes and the Welch divisors
/// might not all be exact in doubles: the caller then evaluates each lane on its own.
bool continuousOneCellLanesExact(const ContinuousLaneSummaries& cells);

/// out[lane], lane < cells.lanes: the one-cell-approach statistic of the lane (H against L, or
/// the two tests), only valid when `continuousOneCellLanesExact` holds.
void continuousOneCellStatisticOfLanes(InstructionSet set, const ContinuousLaneSummaries& cells,
                                       const ContinuousOneCellOptions& options, double* out);

/// Lanes per vector of the version `set`.
std::size_t continuousLaneVector(InstructionSet set);

/// One-pass summaries of all lanes of a pair for the screening, laid out as the cell summaries.
struct ContinuousOnePassCells {
    /// The sums of every cell (of a derived cell an approximation) and the means of the cells
    /// read; `varnum` is not read.
    ContinuousLaneSummaries cells;
    const double* squares = nullptr;  ///< Σ (x − shift)², of a derived cell an approximation
    double shift = 0.0;
    std::size_t subjects = 0;   ///< of the block, all of them, in any cell or none
    std::uint32_t derived = 0;  ///< bit c: cell c derived from its pair's margins, not read
    /// Per lane, where a cell is derived: √(2·subjects·squaresAll) + subjects·|shift|, and
    /// Σ (x − shift)² over all subjects of the block as the margins of one marker add it.
    const double* traitScale = nullptr;
    const double* squaresAll = nullptr;
};

/// The lanes whose statistic one-pass summaries cannot place at or below `floor[lane]`, as bits
/// (lane l at bit l), under equal variances and where `continuousOneCellLanesExact` holds;
/// every other lane below cells.lanes gets out[lane] = floor[lane].
std::uint64_t continuousOneCellScreenOfLanes(InstructionSet set, const ContinuousOnePassCells& pass,
                                             const ContinuousOneCellOptions& options,
                                             const double* floor, double* out);

}  // namespace zovek
