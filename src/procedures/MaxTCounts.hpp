// The step-down maxT permutation counts: the trait table is shuffled in place once per
// permutation, every candidate is evaluated again, and each kept record counts the permutations
// whose maximum over itself, the records ranked below it and all candidates not kept reaches
// its observed statistic.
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
#include "procedures/RankTable.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StatisticSelection.hpp"
#include "procedures/TraitShuffle.hpp"

namespace zovek {

/// Turns the permuted statistics of the kept ranks into step-down maxima: the last rank takes
/// `current_max` (the largest statistic of the candidates not kept) when larger, then each rank
/// takes the larger of itself and the rank below. Expects at least one rank.
inline void foldStepDownMaxima(std::vector<double>& permut_top_values, double current_max) {
    const std::size_t last = permut_top_values.size() - 1;
    if (current_max > permut_top_values[last]) permut_top_values[last] = current_max;
    for (std::size_t x = last; x > 0; --x) {
        if (permut_top_values[x] > permut_top_values[x - 1]) {
            permut_top_values[x - 1] = permut_top_values[x];
        }
    }
}

template <class Record>
std::vector<std::uint16_t> computeMaxTCounts(const std::vector<Record>& top_vect) {
    using Candidate = CandidateOf<Record>;
    const std::size_t resultSize = top_vect.size();
    std::vector<std::uint16_t> p_vect(resultSize, 0);
    if (resultSize == 0) return p_vect;

    const RankTable<Candidate> top_pairs_hash_table(top_vect, settings.expertHashTableParam);
    const CandidateEnumeration<Candidate> candidates(HashMap::hashTableSize);
    seedPermutations(settings.randomParam);
    visitTraitTable([&](auto& trait) {
        using Trait = std::decay_t<decltype(trait)>;
        const CandidateStatistic<Trait> statistic(pairAdjustmentOfRun());
        std::vector<double> permut_top_values(resultSize, 0.0);
        ProgressMeter progress("Permutations", settings.permutationParam, "permutations");
        for (std::uint32_t p = 0; p < settings.permutationParam; ++p) {
            shuffleSubjects(trait);
            // Every kept record is a candidate and is overwritten below; the reset only keeps
            // a record the enumeration does not reach from inheriting the previous permutation.
            std::fill(permut_top_values.begin(), permut_top_values.end(), 0.0);
            double current_max = 0.0;
            candidates.forEach([&](const Candidate& c) {
                const double current_test_stat = statistic(trait, c);
                const bool kept = top_pairs_hash_table.forEachRank(
                    c, [&](std::uint16_t rank) { permut_top_values[rank] = current_test_stat; });
                if (!kept && current_test_stat > current_max) current_max = current_test_stat;
            });
            foldStepDownMaxima(permut_top_values, current_max);
            for (std::size_t x = 0; x < resultSize; ++x) {
                if (permut_top_values[x] >= top_vect[x].testStatValue) ++p_vect[x];
            }
            progress.advance();
        }
    });
    return p_vect;
}

}  // namespace zovek
