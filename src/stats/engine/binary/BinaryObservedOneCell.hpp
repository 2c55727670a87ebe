// "HLO-MODE" with "ONE-CELL-APPROACH" for a group of marker pairs on one trait vector at once,
// one pair to a vector lane: the same labelling and contrast as the lanes of a trait block,
// each pair going through exactly the operations of the statistic, so that its value is the
// statistic's to the bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/RunSettings.hpp"
#include "stats/SmallBuffer.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/binary/BinaryKernelPopcount.hpp"

namespace zovek {

/// The cells of up to `kPairs` pairs of one shape: cell c of pair k at c × kPairs + k.
struct BinaryPairGroup {
    static constexpr std::size_t kPairs = 8;

    std::size_t pairs = 0;
    std::size_t cellCount = 0;
    alignas(64) std::uint64_t affected[kSmallCells * kPairs];
    alignas(64) std::uint64_t unaffected[kSmallCells * kPairs];
    /// Per pair: the totals of the input tables less the subjects left out of the pair.
    alignas(64) std::uint64_t affected_amount[kPairs];
    alignas(64) std::uint64_t unaffected_amount[kPairs];
    /// Per pair: the affected and unaffected subjects in the cells.
    alignas(64) std::uint64_t knownAffected[kPairs];
    alignas(64) std::uint64_t knownUnaffected[kPairs];

    /// Sets the entries of the pairs beyond `pairs` to zero, before an evaluation.
    void clearUnused();
    /// Whether pair k's counts and totals can be taken exactly: all below 2^52, and the cells
    /// within the totals (which the statistic otherwise wraps around).
    bool exact(std::size_t k) const;
};

/// out[k], k < group.pairs: the one-cell-approach statistic of pair k under `analysis`, H
/// against L or the larger of the two tests; only valid for the exact pairs. The entries of the
/// pairs beyond `group.pairs` must be zero.
void observedOneCellStatistics(InstructionSet set, const BinaryPairGroup& group,
                               std::uint16_t minGroupSize, double criticalValue,
                               AnalysisOption analysis, double* out);

}  // namespace zovek
