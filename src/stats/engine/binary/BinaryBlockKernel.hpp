// The binary-trait statistics of a marker or pair for every lane of a trait block at once: the
// cell summaries of all lanes counted from bit-packed genotypes, then each lane's statistic,
// bit for bit the value `BinaryTestStat` returns on that lane's trait vector.
#pragma once

#include <cstdint>

#include "app/InputTables.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/PackedGenotypes.hpp"
#include "stats/engine/WideCells.hpp"
#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "stats/engine/binary/BinaryKernelTableLanes.hpp"
#include "stats/engine/binary/BinaryTraitBlock.hpp"

namespace zovek {

/// Packs the genotype columns once per run; afterwards const and safe to share between
/// threads (each thread keeps its own scratch). The run settings are read at every call, as
/// the statistics read them; the subject totals are those of the input tables, which every
/// permutation of the trait keeps.
class BinaryBlockKernel {
  public:
    /// Throws when `set` cannot run on this processor. The evaluations throw for a block
    /// whose subjects are not those of the genotype columns and for markers not covered.
    explicit BinaryBlockKernel(const InputTables& tables,
                               InstructionSet set = activeInstructionSet());

    InstructionSet instructionSet() const { return set_; }

    /// False for a marker whose cells neither the packed genotypes nor the wide cells hold (a
    /// code at or above the category count, very many categories): the caller uses the
    /// statistic itself.
    bool coversMarker(std::uint64_t i) const { return genotypes_.covers(i) || wide_.formable(i); }
    bool coversPair(std::uint64_t i, std::uint64_t j) const {
        return (genotypes_.covers(i) && genotypes_.covers(j)) || wide_.formable(i, j);
    }

    /// out[lane] for lane < block.lanes(): `computeBinary1DTestStat` on the lane.
    void marker(const BinaryTraitBlock& block, std::uint64_t i, double* out) const;
    /// out[lane]: `computeBinary2DTestStat` on the lane.
    void pair(const BinaryTraitBlock& block, std::uint64_t i, std::uint64_t j, double* out) const;
    /// out[lane]: `computeBinary2DAdjust` on the lane.
    void adjustedPair(const BinaryTraitBlock& block, std::uint64_t i, std::uint64_t j,
                      bool adjustFirst, bool adjustSecond, double* out) const;

  private:
    using Statistic = BinaryLaneStatistic;
    /// Counts the cells of marker `i` or of the pair (`i`, `j`) and evaluates every lane.
    void evaluate(const BinaryTraitBlock& block, Statistic statistic, std::uint64_t i,
                  std::uint64_t j, bool adjustFirst, bool adjustSecond, double* out) const;
    /// The same for a marker or pair outside the packed genotypes, from its wide cells.
    void evaluateWide(const BinaryTraitBlock& block, Statistic statistic, std::uint64_t i,
                      std::uint64_t j, bool adjustFirst, bool adjustSecond, double* out) const;
    /// The statistic's own "from cells" entry point on one lane's table.
    static double laneStatistic(const BinaryCellCounts& counts, Statistic statistic,
                                bool adjustFirst, bool adjustSecond);

    const InputTables& tables_;
    PackedGenotypes genotypes_;
    MissingSubjectLists missing_;
    WideMarkers wide_;
    InstructionSet set_;
    std::uint64_t stamp_;
    std::uint64_t affected_amount_;
    std::uint64_t unaffected_amount_;
};

}  // namespace zovek
