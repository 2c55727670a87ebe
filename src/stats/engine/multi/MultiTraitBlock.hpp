// The multi-trait vectors of one block (the observed traits and permuted copies, one per lane),
// laid out lane-interleaved for the multi-trait block kernel.
#pragma once

#include <cstddef>

#include "app/InputTables.hpp"
#include "stats/engine/LaneRows.hpp"

namespace zovek {

class MultiTraitBlock {
  public:
    /// `lanes` trait matrices of `subjects` rows; the first lane set fixes the trait amount.
    MultiTraitBlock(std::size_t subjects, std::size_t lanes);

    std::size_t subjects() const { return subjects_; }
    /// Traits per subject, 0 until a lane is set.
    std::size_t traitAmount() const { return traitAmount_; }
    std::size_t lanes() const { return rows_.lanes(); }

    /// Copies one trait matrix (subjects in the order the statistic would receive them) into
    /// `lane`; every lane holds the same number of traits.
    void setLane(std::size_t lane, const MultiTraitMatrix& traits);

    /// Row s × traitAmount + t holds trait t of subject s in every lane.
    const LaneRows& rows() const { return rows_; }

  private:
    std::size_t subjects_;
    std::size_t traitAmount_ = 0;
    LaneRows rows_;
};

}  // namespace zovek
