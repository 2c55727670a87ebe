// Survival statistics on a block of trait vectors (the observed trait and permuted copies of
// it): every lane is put in time order once, when it is set. Lanes that are permutations of one
// table share their sequence of times, so each pair of markers walks all lanes at once, one
// lane to each element of a vector; other blocks are evaluated lane by lane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/survival/SurvivalLaneWalk.hpp"

namespace zovek {

class SurvivalTraitBlock {
  public:
    SurvivalTraitBlock(std::size_t subjects, std::size_t lanes);

    std::size_t lanes() const { return traits_.size(); }

    /// Copies one trait vector (in subject order) into `lane` and orders its subjects by time.
    void setLane(std::size_t lane, const std::vector<SurvivalObject>& trait);

    const std::vector<SurvivalObject>& trait(std::size_t lane) const { return traits_[lane]; }
    const std::vector<std::uint32_t>& timeOrder(std::size_t lane) const { return orders_[lane]; }

    /// Whether every lane's ascending times are lane 0's, position by position.
    bool sharesTimes() const;
    /// The time orders of all lanes side by side, with lane 0's runs of equal times.
    SurvivalLaneOrder laneOrder() const;

  private:
    /// Rebuilds the runs of equal times from lane 0's order.
    void findRuns();
    /// Compares `lane`'s times with lane 0's and marks the runs holding its events.
    void matchRuns(std::size_t lane);

    std::size_t subjects_;
    std::size_t stride_;
    std::vector<std::vector<SurvivalObject>> traits_;
    std::vector<std::vector<std::uint32_t>> orders_;
    /// Position × stride_ + lane: the `laneEntry` of the subject there.
    std::vector<std::uint32_t> entryAt_;
    std::vector<std::uint32_t> runEnd_;
    std::vector<std::uint64_t> runEventLanes_;
    std::vector<char> sameTimes_;  ///< per lane: its times are lane 0's
};

/// The survival statistic of the run settings on every lane of a block; covers every marker.
class SurvivalBlockKernel {
  public:
    /// `set` chooses the vector version of the walks; every version gives the same bits.
    explicit SurvivalBlockKernel(const InputTables& tables,
                                 InstructionSet set = activeInstructionSet());

    bool coversMarker(std::uint64_t) const { return true; }
    bool coversPair(std::uint64_t, std::uint64_t) const { return true; }
    void marker(const SurvivalTraitBlock& block, std::uint64_t i, double* out) const;
    void pair(const SurvivalTraitBlock& block, std::uint64_t i, std::uint64_t j, double* out) const;

  private:
    const InputTables& tables_;
    InstructionSet set_;
};

}  // namespace zovek
