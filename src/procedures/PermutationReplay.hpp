// The data sets of a minP or marginal run, replayed from the seeded generator instead of being
// stored: after `srand(randomParam)`, permutation p is a copy of the observed trait shuffled
// once, p = 0, 1, ... in turn, so every replay draws the very same permutations. A replay hands
// them out in blocks of lanes, the observed trait first; memory holds one block at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/RunSettings.hpp"
#include "procedures/LaneStatistic.hpp"
#include "procedures/TraitShuffle.hpp"

namespace zovek {

/// Data set k < P is permutation k, data set P the observed trait.
using DataSet = std::uint32_t;

template <class Trait>
class PermutationReplay {
  public:
    /// The P + 1 data sets of `observed` with P = `permutations`, `lanes` (1 .. kMaxBlockLanes)
    /// to a block. `observed` must outlive the replay and keep its order.
    PermutationReplay(const Trait& observed, std::uint32_t permutations, std::size_t lanes)
        : observed_(observed), permutations_(permutations), lanes_(lanes) {}

    /// P + 1.
    std::size_t dataSets() const { return std::size_t{permutations_} + 1; }
    /// The data set of the observed trait, P.
    DataSet observedSet() const { return permutations_; }

    /// Restarts the generator and calls `visit(block, sets)` for every block in turn, `sets[lane]`
    /// being the data set of each lane: lane 0 of the first block is the observed trait, the
    /// other lanes permutations 0, 1, ... in order.
    template <class Visit>
    void forEachBlock(Visit&& visit) const {
        seedPermutations(settings.randomParam);
        const std::size_t subjects = subjectAmount(observed_);
        const std::size_t total = dataSets();
        std::optional<LaneBlock<Trait>> block;
        std::vector<DataSet> sets(lanes_);
        Trait row = observed_;
        for (std::size_t first = 0; first < total; first += lanes_) {
            const std::size_t lanes = std::min(lanes_, total - first);
            if (!block || block->lanes() != lanes) block.emplace(subjects, lanes);
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                if (first + lane == 0) {
                    block->referLane(0, observed_);
                    sets[0] = permutations_;
                    continue;
                }
                // Every permutation starts from the observed order.
                row = observed_;
                shuffleSubjects(row);
                block->copyLane(lane, row);
                sets[lane] = static_cast<DataSet>(first + lane - 1);
            }
            visit(static_cast<const LaneBlock<Trait>&>(*block), sets.data());
        }
    }

  private:
    const Trait& observed_;
    std::uint32_t permutations_;
    std::size_t lanes_;
};

}  // namespace zovek
