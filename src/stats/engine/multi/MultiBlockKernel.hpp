// The multi-trait statistics of every lane of a trait block for one marker or pair: the cell
// summaries of all lanes (sums, means and scatter matrices) are formed together, vectorised
// across lanes (each lane adding its values in subject order, as the statistic does), then each
// lane's summaries go to the statistic's from-cells entry points.
#pragma once

#include <cstdint>

#include "app/InputTables.hpp"
#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/WideCells.hpp"
#include "stats/engine/multi/MultiTraitBlock.hpp"

namespace zovek {

/// Per-run bit-packed genotypes, then const, thread-safe evaluation of whole blocks.
class MultiBlockKernel {
public:
    /// `set` chooses the vector version; every version gives the same bits.
    explicit MultiBlockKernel(const InputTables& tables,
                              InstructionSet set = activeInstructionSet());

    /// False for markers whose cells neither the bit-packed genotypes nor the wide cells hold
    /// (a code at or above the category count, very many categories): the caller uses the
    /// statistic directly.
    bool coversMarker(std::uint64_t i) const { return genotypes_.covers(i) || wide_.formable(i); }
    bool coversPair(std::uint64_t i, std::uint64_t j) const {
        return (genotypes_.covers(i) && genotypes_.covers(j)) || wide_.formable(i, j);
    }

    /// out[lane] for lane < block.lanes(): the one-marker statistic of the run settings.
    void marker(const MultiTraitBlock& block, std::uint64_t i, double* out) const;
    /// out[lane]: the pair statistic of the run settings.
    void pair(const MultiTraitBlock& block, std::uint64_t i, std::uint64_t j, double* out) const;

private:
    /// The statistic of every lane from the cells of marker `i` (of the pair `i`, `j` with
    /// `pair`): the bit-packed cells, or the wide cells group by group.
    template <class Statistic>
    void evaluate(const MultiTraitBlock& block, std::uint64_t i, std::uint64_t j, bool pair,
                  Statistic statistic, double* out) const;

    const InputTables& tables_;
    BlockGenotypes genotypes_;
    WideMarkers wide_;
    InstructionSet set_;
};

}  // namespace zovek
