// The step-down maxT permutation counts: the trait table is shuffled in place once per
// permutation, every candidate is evaluated again, and each kept record counts the permutations
// whose maximum over itself, the records ranked below it and all candidates not kept reaches
// its observed statistic. The fast engine does the same over blocks of permutations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/ProgressMeter.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/HashMap.hpp"
#include "procedures/BlockMaxT.hpp"
#include "procedures/RankTable.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StatisticSelection.hpp"
#include "procedures/StepDownMaxima.hpp"
#include "procedures/TraitShuffle.hpp"

namespace zovek {

/// The straightforward counts: one permutation at a time, one candidate after the other.
template <class Trait, class Record>
void countOneByOne(Trait& trait, const std::vector<Record>& top_vect,
                   const RankTable<CandidateOf<Record>>& top_pairs_hash_table,
                   const CandidateEnumeration<CandidateOf<Record>>& candidates,
                   std::vector<std::uint16_t>& p_vect, ProgressMeter& progress) {
    const CandidateStatistic<Trait> statistic(pairAdjustmentOfRun());
    std::vector<double> permut_top_values(top_vect.size(), 0.0);
    for (std::uint32_t p = 0; p < settings.permutationParam; ++p) {
        shuffleSubjects(trait);
        // Every kept record is a candidate and is overwritten below; the reset only keeps a
        // record the enumeration does not reach from inheriting the previous permutation.
        std::fill(permut_top_values.begin(), permut_top_values.end(), 0.0);
        double current_max = 0.0;
        candidates.forEach([&](const CandidateOf<Record>& c) {
            const double current_test_stat = statistic(trait, c);
            const bool kept = top_pairs_hash_table.forEachRank(
                c, [&](std::uint16_t rank) { permut_top_values[rank] = current_test_stat; });
            if (!kept && current_test_stat > current_max) current_max = current_test_stat;
        });
        countStepDownMaxima(permut_top_values, current_max, top_vect, p_vect);
        progress.advance();
    }
}

template <class Record>
std::vector<std::uint16_t> computeMaxTCounts(const std::vector<Record>& top_vect) {
    using Candidate = CandidateOf<Record>;
    const std::size_t resultSize = top_vect.size();
    std::vector<std::uint16_t> p_vect(resultSize, 0);
    if (resultSize == 0) return p_vect;

    const bool inBlocks = settings.engineOption == EngineOption::Fast;
    const RankTable<Candidate> top_pairs_hash_table(top_vect, settings.expertHashTableParam);
    // A repeated "-f" entry repeats the very same statistics, which changes no maximum.
    const CandidateEnumeration<Candidate> candidates(
        HashMap::hashTableSize, inBlocks ? FilterRepeats::Dropped : FilterRepeats::Kept);
    seedPermutations(settings.randomParam);
    visitTraitTable([&](auto& trait) {
        ProgressMeter progress("Permutations", settings.permutationParam, "permutations");
        if (inBlocks) {
            countInBlocks(trait, top_vect, top_pairs_hash_table, candidates, p_vect, progress);
        } else {
            countOneByOne(trait, top_vect, top_pairs_hash_table, candidates, p_vect, progress);
        }
    });
    return p_vect;
}

}  // namespace zovek
