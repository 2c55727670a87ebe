// Filling the lanes of a multi-trait block.
#include "stats/engine/multi/MultiTraitBlock.hpp"

#include "app/ZovekError.hpp"

namespace zovek {

// The rows start out empty because their number depends on the trait amount; `rows_` holds the
// lane count until then.
MultiTraitBlock::MultiTraitBlock(std::size_t subjects, std::size_t lanes)
    : subjects_(subjects), rows_(0, lanes) {}

void MultiTraitBlock::setLane(std::size_t lane, const MultiTraitMatrix& traits) {
    const bool first = traitAmount_ == 0;
    if (lane >= lanes() || traits.rows() != subjects_ || traits.traitAmount() == 0 ||
        (!first && traits.traitAmount() != traitAmount_)) {
        throw ZovekError("ERROR! A trait matrix does not fit its lane of the block");
    }
    // Storage is made only after the checks, so a rejected first matrix leaves the trait amount
    // open.
    if (first) {
        traitAmount_ = traits.traitAmount();
        rows_ = LaneRows(subjects_ * traitAmount_, rows_.lanes());
    }
    for (std::size_t s = 0; s < subjects_; ++s) {
        for (std::size_t t = 0; t < traitAmount_; ++t) {
            // With 3 traits, trait 1 of subject 2 goes to row 2 × 3 + 1 = 7.
            rows_.at(s * traitAmount_ + t, lane) = traits.value(s, t);
        }
    }
}

}  // namespace zovek
