// Survival statistics on a block of trait vectors (the observed trait and permuted copies of
// it). Lanes that are permutations of one table share their sequence of times, so each pair of
// markers walks all lanes at once, one lane to each element of a vector; other blocks are
// evaluated lane by lane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/survival/SurvivalLaneWalk.hpp"
#include "stats/engine/survival/SurvivalTraitBlock.hpp"

namespace zovek {

/// The survival statistic of the run settings on every lane of a block; covers every marker.
class SurvivalBlockKernel {
  public:
    /// `set` chooses the vector version of the walks; every version gives the same bits.
    explicit SurvivalBlockKernel(const InputTables& tables,
                                 InstructionSet set = activeInstructionSet());

    /// Single markers carry no survival statistic: their values read no lane of a block.
    static constexpr bool kMarkersReadLanes = false;

    bool coversMarker(std::uint64_t) const { return true; }
    bool coversPair(std::uint64_t, std::uint64_t) const { return true; }
    void marker(const SurvivalTraitBlock& block, std::uint64_t i, double* out) const;
    void pair(const SurvivalTraitBlock& block, std::uint64_t i, std::uint64_t j, double* out) const;

  private:
    const InputTables& tables_;
    InstructionSet set_;
};

}  // namespace zovek
