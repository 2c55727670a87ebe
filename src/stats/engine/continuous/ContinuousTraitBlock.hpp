// The continuous trait vectors of one block (the observed trait and permuted copies, one per
// lane), laid out lane-interleaved for the continuous block kernel.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "stats/engine/LaneRows.hpp"
#include "stats/engine/continuous/ContinuousMarginStore.hpp"

namespace zovek {

class ContinuousTraitBlock {
  public:
    /// `lanes` trait vectors of `subjects` values, all 0 until set.
    ContinuousTraitBlock(std::size_t subjects, std::size_t lanes);

    std::size_t subjects() const { return rows_.rows(); }
    std::size_t lanes() const { return rows_.lanes(); }

    /// Copies one trait vector (in subject order, as the statistic would receive it) into `lane`.
    void setLane(std::size_t lane, const std::vector<double>& trait);

    /// The mean of lane 0's values (0 until it is set): the permutations of a trait keep its
    /// values, so every lane's cell means lie near it.
    double shift() const { return shift_; }

    /// Row s holds subject s's value of every lane.
    const LaneRows& rows() const { return rows_; }

    /// The per-marker summaries of the block's values a kernel keeps; emptied by `setLane`.
    ContinuousMarginStore& margins() const { return *margins_; }

  private:
    LaneRows rows_;
    double shift_ = 0.0;
    std::unique_ptr<ContinuousMarginStore> margins_ = std::make_unique<ContinuousMarginStore>();
};

}  // namespace zovek
