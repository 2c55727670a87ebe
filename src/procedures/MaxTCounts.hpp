// The step-down maxT permutation counts: the trait table is shuffled in place once per
// permutation, every candidate is evaluated again, and each kept record counts the permutations
// whose maximum over itself, the records ranked below it and all candidates not kept reaches
// its observed statistic. The fast engine does the same over blocks of permutations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/ProgressMeter.hpp"
#include "app/RunSettings.hpp"
#include "procedures/BlockMaxT.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/HashMap.hpp"
#include "procedures/RankTable.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StatisticSelection.hpp"
#include "procedures/StepDownMaxima.hpp"
#include "procedures/TopList.hpp"
#include "procedures/TraitShuffle.hpp"

namespace zovek {

/// The straightforward counts: one permutation at a time, one candidate after the other.
template <class Trait, class Record>
void countOneByOne(Trait& trait, const std::vector<Record>& top_vect,
                   const RankTable<CandidateOf<Record>>& top_pairs_hash_table,
                   const CandidateEnumeration<CandidateOf<Record>>& candidates,
                   std::vector<std::uint16_t>& p_vect, PermutationMaxima* permutationMaxima,
                   ProgressMeter& progress) {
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
        countStepDownMaxima(permut_top_values, current_max, top_vect, p_vect, permutationMaxima);
        progress.advance();
    }
}

/// The step-down counts of the kept records `top_vect`; `permutationMaxima`, when given, notes
/// the largest statistic of every permutation.
template <class Record>
std::vector<std::uint16_t> computeMaxTCounts(const std::vector<Record>& top_vect,
                                             PermutationMaxima* permutationMaxima = nullptr) {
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
            countInBlocks(trait, top_vect, top_pairs_hash_table, candidates, p_vect,
                          permutationMaxima, progress);
        } else {
            countOneByOne(trait, top_vect, top_pairs_hash_table, candidates, p_vect,
                          permutationMaxima, progress);
        }
    });
    return p_vect;
}

/// Most kept records for which the scan values the first block of permutations too: each
/// worker then holds one more statistic than the kept records for every lane of the block.
constexpr std::size_t kMostRecordsScanningABlock = 256;

/// The scan and the counts of a sequential maxT run: the kept records of `computeTopVect()`,
/// then `afterScan(top_vect)` on the trait table in its observed order, then the counts of
/// `computeMaxTCounts(top_vect, permutationMaxima)`. The fast engine gets the same records and
/// counts with one pass less over the candidates: the scan values the first block of
/// permutations, the trait table itself in lane 0, and the counts of that block come from the
/// largest statistics each worker saw per lane. It does so when no candidate is enumerated twice
/// (the largest statistics are then of distinct candidates) and few records are kept.
template <class Record, class Better, class ComputeTopVect, class AfterScan>
std::pair<std::vector<Record>, std::vector<std::uint16_t>> scanAndCountMaxT(
    Better better, ComputeTopVect computeTopVect, AfterScan afterScan,
    PermutationMaxima* permutationMaxima) {
    using Candidate = CandidateOf<Record>;
    const CandidateEnumeration<Candidate> candidates(HashMap::hashTableSize);
    const CandidateEnumeration<Candidate> distinct(HashMap::hashTableSize, FilterRepeats::Dropped);
    const std::size_t resultSize = lowerResultSize(candidates.count());
    const std::uint32_t permutations = settings.permutationParam;
    if (settings.engineOption != EngineOption::Fast || permutations == 0 || resultSize == 0 ||
        resultSize > kMostRecordsScanningABlock || candidates.count() != distinct.count()) {
        std::vector<Record> top_vect = computeTopVect();
        afterScan(top_vect);
        std::vector<std::uint16_t> p_vect = computeMaxTCounts(top_vect, permutationMaxima);
        return {std::move(top_vect), std::move(p_vect)};
    }

    std::vector<Record> top_vect;
    std::vector<std::uint16_t> p_vect(resultSize, 0);
    seedPermutations(settings.randomParam);
    visitTraitTable([&](auto& trait) {
        using Trait = std::decay_t<decltype(trait)>;
        const std::size_t lanes =
            std::min<std::size_t>(blockLanesOfRun(), std::size_t{permutations} + 1);
        std::optional<RankTable<Candidate>> top_pairs_hash_table;
        std::optional<ProgressMeter> progress;
        {
            // The first block lives only until it is counted: the counts hold one block at a time.
            // Its permutations shuffle a copy, so that the trait table keeps its order until the
            // records are kept and `afterScan` has seen it.
            LaneBlock<Trait> block(subjectAmount(trait), lanes);
            block.copyLane(0, trait);
            Trait permuted = trait;
            for (std::size_t lane = 1; lane < lanes; ++lane) {
                shuffleSubjects(permuted);
                block.copyLane(lane, permuted);
            }
            std::vector<LaneLeaders<Candidate>> leaders;
            {
                WorkerPool pool(threadAmountOfRun());
                leaders.assign(pool.workers(), LaneLeaders<Candidate>(lanes, resultSize + 1));
                TopList<Record, Better> top(resultSize, better);
                ProgressMeter scan("Scan", candidates.count(), "candidates");
                keepLargestOnBlock(block, candidates, top, pool, scan,
                                   [&](std::size_t worker, const Candidate& c, const double* out) {
                                       for (std::size_t lane = 1; lane < lanes; ++lane) {
                                           leaders[worker].offer(lane, out[lane], c);
                                       }
                                   },
                                   [&](std::size_t worker, double* floor) {
                                       for (std::size_t lane = 1; lane < lanes; ++lane) {
                                           floor[lane] = leaders[worker].floor(lane);
                                       }
                                   });
                top_vect = top.release();
            }
            afterScan(top_vect);
            trait = std::move(permuted);
            top_pairs_hash_table.emplace(top_vect, settings.expertHashTableParam);
            countScannedBlock(block, top_vect, *top_pairs_hash_table, leaders, p_vect,
                              permutationMaxima);
            progress.emplace("Permutations", permutations, "permutations", lanes - 1);
        }
        countInBlocks(trait, top_vect, *top_pairs_hash_table, distinct, p_vect,
                      permutationMaxima, *progress, static_cast<std::uint32_t>(lanes - 1));
    });
    return {std::move(top_vect), std::move(p_vect)};
}

}  // namespace zovek
