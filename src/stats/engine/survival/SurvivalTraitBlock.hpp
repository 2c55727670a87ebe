// A block of survival trait vectors (the observed trait and permuted copies of it), one per
// lane, with every lane's subjects in time order side by side, lane 0's runs of equal times and
// the prefix sums of each lane's walk over all subjects, which every pair without a missing
// genotype labels its cells from.
// The time orders are made when a pair first asks for them, not when the lanes are set: single
// markers carry no survival statistic, so a scan of them never pays for the ordering.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/engine/survival/SurvivalLabelBounds.hpp"
#include "stats/engine/survival/SurvivalLaneWalk.hpp"

namespace zovek {

class SurvivalTraitBlock {
  public:
    static constexpr std::size_t kMaxLanes = kMaxSurvivalLanes;

    SurvivalTraitBlock(std::size_t subjects, std::size_t lanes);

    std::size_t lanes() const { return traits_.size(); }

    /// Sets `lane` to one trait vector (in subject order), which must stay unchanged until the
    /// lane is set again or the block ends; its time order is made again when next asked for.
    /// Not to be called while another thread reads the block.
    void setLane(std::size_t lane, const std::vector<SurvivalObject>& trait);

    const std::vector<SurvivalObject>& trait(std::size_t lane) const { return *traits_[lane]; }
    /// The subject indices of `lane` in ascending time.
    const std::vector<std::uint32_t>& timeOrder(std::size_t lane) const;

    /// Whether every lane's ascending times are lane 0's, position by position.
    bool sharesTimes() const;
    /// The time orders of all lanes side by side, with lane 0's runs of equal times.
    SurvivalLaneOrder laneOrder() const;

  private:
    /// The time orders of the lanes, made on demand; held apart so that a block can move.
    struct TimeOrders {
        std::mutex making;
        std::atomic<bool> made{false};
        std::vector<SurvivalObject> unset;  ///< the trait of lanes not set yet: all at time 0
        std::vector<char> stale;            ///< per lane: set since its time order was made
        std::vector<std::vector<std::uint32_t>> orders;
        /// The `laneEntry` of the subject at each position of each lane (see `laneEntryAt`).
        std::vector<std::uint32_t> entryAt;
        std::vector<std::uint32_t> runEnd;
        std::vector<std::uint64_t> runEventLanes;
        std::vector<char> sameTimes;  ///< per lane: its times are lane 0's
        SurvivalWholeSums whole;      ///< the walks of pairs without missing genotypes
    };

    /// The time orders, with the lanes set since the last call ordered again; safe to call from
    /// several threads at once.
    const TimeOrders& ordered() const;
    void orderLanes(TimeOrders& t) const;
    SurvivalLaneOrder laneOrderOf(const TimeOrders& t) const;
    /// Rebuilds the runs of equal times from lane 0's order.
    void findRuns(TimeOrders& t) const;
    /// Compares `lane`'s times with lane 0's and marks the runs holding its events.
    void matchRuns(TimeOrders& t, std::size_t lane) const;

    std::size_t subjects_;
    std::size_t stride_;  ///< lanes padded to whole groups of kSurvivalLaneGroup
    std::unique_ptr<TimeOrders> orders_;
    std::vector<const std::vector<SurvivalObject>*> traits_;
};

}  // namespace zovek
