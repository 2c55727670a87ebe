// Filling the lanes of a continuous trait block.
#include "stats/engine/continuous/ContinuousTraitBlock.hpp"

#include "app/ZovekError.hpp"

namespace zovek {

ContinuousTraitBlock::ContinuousTraitBlock(std::size_t subjects, std::size_t lanes)
    : rows_(subjects, lanes) {}

void ContinuousTraitBlock::setLane(std::size_t lane, const std::vector<double>& trait) {
    if (lane >= lanes() || trait.size() != subjects()) {
        throw ZovekError("ERROR! A trait vector does not fit its lane of the block");
    }
    // Margins summarise the values of the lanes, so they are stale once one lane changes. The size
    // check comes first: a rejected trait leaves the block as it was.
    margins_->clear();
    for (std::size_t s = 0; s < trait.size(); ++s) rows_.at(s, lane) = trait[s];
    // An empty trait would divide 0 by 0.
    if (lane == 0 && !trait.empty()) {
        double sum = 0.0;
        for (double value : trait) sum += value;
        shift_ = sum / static_cast<double>(trait.size());
    }
}

}  // namespace zovek
