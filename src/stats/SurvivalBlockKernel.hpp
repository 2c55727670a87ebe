// Survival statistics on a block of trait vectors (the observed trait and permuted copies of
// it): every lane is put in time order once, when it is set, and each pair of markers walks the
// lanes' orders, instead of every statistic call checking and re-sorting its trait vector. The
// logrank walks hold the sums of all cells in vector registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/LaneInstructionSet.hpp"
#include "stats/LogrankWalk.hpp"

namespace zovek {

class SurvivalTraitBlock {
  public:
    SurvivalTraitBlock(std::size_t subjects, std::size_t lanes);

    std::size_t lanes() const { return traits_.size(); }

    /// Copies one trait vector (in subject order) into `lane` and orders its subjects by time.
    void setLane(std::size_t lane, const std::vector<SurvivalObject>& trait);

    const std::vector<SurvivalObject>& trait(std::size_t lane) const { return traits_[lane]; }
    const std::vector<std::uint32_t>& timeOrder(std::size_t lane) const { return orders_[lane]; }

  private:
    std::vector<std::vector<SurvivalObject>> traits_;
    std::vector<std::vector<std::uint32_t>> orders_;
};

/// The survival statistic of the run settings on every lane of a block; covers every marker.
class SurvivalBlockKernel {
  public:
    /// `set` chooses the vector version of the walks; every version gives the same bits.
    explicit SurvivalBlockKernel(const InputTables& tables,
                                 LaneInstructionSet set = bestLaneInstructionSet());

    bool coversMarker(std::uint64_t) const { return true; }
    bool coversPair(std::uint64_t, std::uint64_t) const { return true; }
    void marker(const SurvivalTraitBlock& block, std::uint64_t i, double* out) const;
    void pair(const SurvivalTraitBlock& block, std::uint64_t i, std::uint64_t j, double* out) const;

  private:
    const InputTables& tables_;
    LogrankWalker walker_;
};

}  // namespace zovek
