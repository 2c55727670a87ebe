// The one-cell-approach statistic (equal variances) of every lane of a block where it exceeds
// a floor per lane: in the maxT permutation counts a permuted statistic only matters where it
// exceeds the largest seen so far. One pass over the subjects of the cells outside the pair's
// largest row and column forms each cell's sum and the sum of squares about a fixed shift; the
// other cells follow from the markers' margins by subtraction. Bounds on the distance of
// everything the labelling and the contrast compute from their exact values then settle most
// lanes, and only the lanes they cannot settle get the exact computation over every cell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCell.hpp"
#include "stats/engine/continuous/ContinuousTraitBlock.hpp"

namespace zovek {

/// Codes of a marker in a pair's table: its genotype codes, then its missing genotypes.
constexpr std::size_t kMarginCodes = 4;

/// Doubles of one marker's margins on a block of `stride` lanes: for code k and lane l the sum
/// of the trait at k × stride + l and Σ (x − shift)² at (kMarginCodes + k) × stride + l, then per
/// lane √(2·subjects·Q) + subjects·|shift| and Q, Q the squares of all codes added in order.
constexpr std::size_t continuousMarginSize(std::size_t stride) {
    return (2 * kMarginCodes + 2) * stride;
}

/// A pair's table of subjects by the codes of its two markers: the subject bit sets of its rows
/// and columns, and where known the margins of both markers on the block.
struct PairTable {
    std::size_t words = 0;
    std::size_t dim1 = 0;  ///< codes of the first marker in the statistic's cells
    std::size_t dim2 = 0;
    /// Code a of the first marker; at dim1 its missing genotypes, null where it has none.
    const std::uint64_t* rowBits[kMarginCodes] = {};
    const std::uint64_t* columnBits[kMarginCodes] = {};
    /// The subjects of each row and column.
    std::uint32_t rowCounts[kMarginCodes] = {};
    std::uint32_t columnCounts[kMarginCodes] = {};
    /// The margins of the first and the second marker; null: every cell is read.
    const double* rowMargins = nullptr;
    const double* columnMargins = nullptr;
};

/// The margins of a marker on `block` into out[0 .. continuousMarginSize(stride)): code k < codes
/// holds the subjects of `codeBits[k]` (`words` words each).
void continuousMarkerMargins(InstructionSet set, const ContinuousTraitBlock& block,
                             const std::uint64_t* const* codeBits, std::size_t codes,
                             std::size_t words, double* out);

/// Lanes by the way their values came: settled by the bounds, or by the exact computation; and
/// the subjects the one pass read against those in the statistic's cells.
struct ScreenTally {
    std::size_t settled = 0;
    std::size_t exact = 0;
    std::size_t subjectsRead = 0;
    std::size_t subjectsInCells = 0;
};

/// For lane < block.lanes(): out[lane] is the statistic of the cells of `table` wherever the
/// statistic is above floor[lane], elsewhere a value not above floor[lane]. False, with `out`
/// untouched, where the cells hold too many subjects for the lanes' sizes to be exact. Adds the
/// lanes to `tally` when given.
bool continuousOneCellAbove(InstructionSet set, const ContinuousTraitBlock& block,
                            const PairTable& table, const ContinuousOneCellOptions& options,
                            const double* floor, double* out, ScreenTally* tally = nullptr);

}  // namespace zovek
