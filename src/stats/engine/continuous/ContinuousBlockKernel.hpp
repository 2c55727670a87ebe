// The continuous statistics of every lane of a trait block for one marker or pair: the cell
// summaries of all lanes are formed together, vectorised across lanes (each lane adding its
// values in subject order, as the statistic does), then each lane's summaries go to the
// statistic's from-cells entry points (under the one-cell approach, to the same labelling and
// contrast run for all lanes together), so every lane gets exactly the statistic's result.
#pragma once

#include <cstdint>

#include "app/InputTables.hpp"
#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/WideCells.hpp"
#include "stats/engine/continuous/ContinuousPairTables.hpp"
#include "stats/engine/continuous/ContinuousTraitBlock.hpp"

namespace zovek {

/// Per-run bit-packed genotypes, then const, thread-safe evaluation of whole blocks.
class ContinuousBlockKernel {
  public:
    /// `set` chooses the vector version; every version gives the same bits.
    explicit ContinuousBlockKernel(const InputTables& tables,
                                   InstructionSet set = activeInstructionSet());

    /// False for markers whose cells neither the bit-packed genotypes nor the wide cells hold
    /// (a code at or above the category count, very many categories): the caller uses the
    /// statistic directly.
    bool coversMarker(std::uint64_t i) const { return genotypes_.covers(i) || wide_.formable(i); }
    bool coversPair(std::uint64_t i, std::uint64_t j) const {
        return (genotypes_.covers(i) && genotypes_.covers(j)) || wide_.formable(i, j);
    }

    /// out[lane] for lane < block.lanes(): the one-marker statistic of the run settings.
    void marker(const ContinuousTraitBlock& block, std::uint64_t i, double* out) const;
    /// out[lane]: the pair statistic of the run settings.
    void pair(const ContinuousTraitBlock& block, std::uint64_t i, std::uint64_t j,
              double* out) const;
    /// out[lane]: the pair statistic of the run settings wherever it is above floor[lane],
    /// elsewhere a value not above floor[lane] (under the one-cell approach with equal
    /// variances one pass over the subjects settles most lanes; otherwise `pair`).
    void pairAbove(const ContinuousTraitBlock& block, std::uint64_t i, std::uint64_t j,
                   const double* floor, double* out) const;
    /// out[lane]: the pair statistic adjusted for the main effects of the flagged markers.
    void adjustedPair(const ContinuousTraitBlock& block, std::uint64_t i, std::uint64_t j,
                      bool adjustFirst, bool adjustSecond, double* out) const;

  private:
    /// What is evaluated: a marker (`dim1` codes) or a pair, plain or adjusted for the main
    /// effects of the flagged markers.
    struct Evaluation {
        bool pair = false;
        bool adjusted = false;
        std::uint16_t dim1 = 0;
        std::uint16_t dim2 = 0;
        bool adjustFirst = false;
        bool adjustSecond = false;
    };

    /// `statistic` of every lane, unless a vector form evaluates all lanes together (the
    /// one-cell approach for the plain statistics, the traditional tests, the adjustment).
    template <class Statistic>
    void evaluate(const ContinuousTraitBlock& block, const CellBits& bits,
                  const Evaluation& evaluation, Statistic statistic, double* out) const;
    /// The same for a marker or pair with more codes, from its cells in `wide`, group by group.
    template <class Statistic>
    void evaluateWide(const ContinuousTraitBlock& block, const WideCells& wide, Statistic statistic,
                      double* out) const;
    /// `evaluate` on the bit-packed cells of marker `i` (pair `i`, `j` of a pair), or
    /// `evaluateWide` on its wide cells.
    template <class Statistic>
    void dispatch(const ContinuousTraitBlock& block, std::uint64_t i, std::uint64_t j,
                  const Evaluation& evaluation, Statistic statistic, double* out) const;

    const InputTables& tables_;
    BlockGenotypes genotypes_;
    ContinuousPairTables pairTables_;
    WideMarkers wide_;
    InstructionSet set_;
};

}  // namespace zovek
