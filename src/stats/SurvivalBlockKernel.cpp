// Survival blocks: time orders per lane, and the per-lane calls of the statistic with the
// vector walks.
#include "stats/SurvivalBlockKernel.hpp"

#include "stats/LogrankVectorWalk.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace zovek {

// Keeps one copy of the trait per lane beside the index order of its subjects by time, and
// evaluates a marker or a pair lane by lane into out[lane]. A lane must be set before a pair is
// evaluated on it, since its order starts as all zeros. The walker is chosen once at construction
// and handed to every pair call.
SurvivalTraitBlock::SurvivalTraitBlock(std::size_t subjects, std::size_t lanes)
    : traits_(lanes, std::vector<SurvivalObject>(subjects)),
      orders_(lanes, std::vector<std::uint32_t>(subjects)) {}

void SurvivalTraitBlock::setLane(std::size_t lane, const std::vector<SurvivalObject>& trait) {
    traits_[lane] = trait;
    SurvivalTestStat::orderByTime(traits_[lane], orders_[lane]);
}

SurvivalBlockKernel::SurvivalBlockKernel(const InputTables& tables, LaneInstructionSet set)
    : tables_(tables), walker_(vectorLogrankWalker(set)) {}

void SurvivalBlockKernel::marker(const SurvivalTraitBlock& block, std::uint64_t i,
                                 double* out) const {
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = SurvivalTestStat::computeSurvival1DTestStat(
            block.trait(lane), tables_.snp_matrix[i], tables_.dimension_vect[i], false);
    }
}

void SurvivalBlockKernel::pair(const SurvivalTraitBlock& block, std::uint64_t i, std::uint64_t j,
                               double* out) const {
    // Passing the lane's stored order bypasses the per-thread order cache, which remembers the
    // times of one trait vector only and would sort again at each change of lane.
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = SurvivalTestStat::computeSurvival2DTestStatInTimeOrder(
            block.trait(lane), block.timeOrder(lane), tables_.snp_matrix[i], tables_.snp_matrix[j],
            tables_.dimension_vect[i], tables_.dimension_vect[j], false, walker_);
    }
}

}  // namespace zovek
