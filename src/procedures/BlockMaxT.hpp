// The maxT scan and permutation counts of the fast engine. The scan values ranges of candidates
// on threads and keeps them in enumeration order. The counts draw the permutations in blocks
// (the same in-place shuffles, one after the other), evaluate every candidate on a whole block
// on threads, and then fold and count each permutation of the block in order; per permutation
// the kept ranks take their own candidate's statistic and the maximum of the others is exact
// whichever thread saw it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/ProgressMeter.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/CandidateScan.hpp"
#include "procedures/LaneStatistic.hpp"
#include "procedures/RankTable.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StepDownMaxima.hpp"
#include "procedures/TopList.hpp"
#include "procedures/TraitShuffle.hpp"
#include "procedures/WorkerPool.hpp"

namespace zovek {

/// Candidates per task of the maxT scan.
constexpr std::uint64_t kScanRangeSize = 2048;

/// The scan on the trait table in its current order, valued by threads.
template <class Trait, class Record, class Better>
void keepLargestStatistics(const Trait& trait,
                           const CandidateEnumeration<CandidateOf<Record>>& candidates,
                           TopList<Record, Better>& top, ProgressMeter& progress) {
    const LaneStatistic<Trait> statistic(pairAdjustmentOfRun());
    LaneBlock<Trait> observed(subjectAmount(trait), 1);
    observed.referLane(0, trait);
    WorkerPool pool(threadAmountOfRun());
    keepInChunks(candidates, top, pool, kScanRangeSize, progress,
                 [&](std::size_t, CandidateRange range, Record* records) {
                     candidates.forRange(range, [&](const CandidateOf<Record>& c) {
                         double value = 0.0;
                         statistic.evaluate(observed, c, &value);
                         *records++ = makeRecord<Record>(value, c);
                     });
                 });
}

/// The largest statistic of each lane among the candidates not kept, seen by one worker.
struct alignas(64) LaneMaxima {
    double value[kMaxBlockLanes];
};

/// The counts of `computeMaxTCounts` over blocks of permutations. Leaves `trait` in the order
/// of the last permutation, as the one-by-one counts do.
template <class Trait, class Record>
void countInBlocks(Trait& trait, const std::vector<Record>& top_vect,
                   const RankTable<CandidateOf<Record>>& top_pairs_hash_table,
                   const CandidateEnumeration<CandidateOf<Record>>& candidates,
                   std::vector<std::uint16_t>& p_vect, ProgressMeter& progress) {
    using Candidate = CandidateOf<Record>;
    const std::size_t resultSize = top_vect.size();
    const std::uint32_t permutations = settings.permutationParam;
    const std::size_t blockLanes = blockLanesOfRun();
    const LaneStatistic<Trait> statistic(pairAdjustmentOfRun());
    WorkerPool pool(threadAmountOfRun());
    const std::vector<CandidateRange> ranges =
        splitCandidates(0, candidates.count(), candidates.count() / (pool.workers() * 64) + 1);

    // rank_values[rank * lanes + lane]: the permuted statistic of the kept record at `rank`. A
    // rank belongs to one candidate, and the enumeration visits each candidate once, so every
    // entry has one writer.
    std::vector<double> rank_values(resultSize * blockLanes);
    std::vector<LaneMaxima> maxima(pool.workers());
    std::vector<double> permut_top_values(resultSize);
    for (std::uint32_t first = 0; first < permutations; first += blockLanes) {
        const std::size_t lanes = std::min<std::size_t>(blockLanes, permutations - first);
        LaneBlock<Trait> block(subjectAmount(trait), lanes);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            shuffleSubjects(trait);
            block.copyLane(lane, trait);
        }
        std::fill(rank_values.begin(), rank_values.end(), 0.0);
        for (LaneMaxima& m : maxima) std::fill(m.value, m.value + kMaxBlockLanes, 0.0);

        pool.run(ranges.size(), [&](std::size_t worker, std::size_t r) {
            double out[kMaxBlockLanes];
            double* current_max = maxima[worker].value;
            candidates.forRange(ranges[r], [&](const Candidate& c) {
                statistic.evaluate(block, c, out);
                const bool kept = top_pairs_hash_table.forEachRank(c, [&](std::uint16_t rank) {
                    std::copy(out, out + lanes, rank_values.data() + rank * lanes);
                });
                if (kept) return;
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    if (out[lane] > current_max[lane]) current_max[lane] = out[lane];
                }
            });
        });

        for (std::size_t lane = 0; lane < lanes; ++lane) {
            // The largest is the largest whichever worker saw it; a NaN never entered.
            double current_max = 0.0;
            for (const LaneMaxima& m : maxima) {
                if (m.value[lane] > current_max) current_max = m.value[lane];
            }
            for (std::size_t x = 0; x < resultSize; ++x) {
                permut_top_values[x] = rank_values[x * lanes + lane];
            }
            countStepDownMaxima(permut_top_values, current_max, top_vect, p_vect);
        }
        progress.advance(lanes);
    }
}

}  // namespace zovek
