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
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/ProgressMeter.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/CandidateScan.hpp"
#include "procedures/LaneStatistic.hpp"
#include "procedures/ObservedScan.hpp"
#include "procedures/PairTiles.hpp"
#include "procedures/RankTable.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StepDownMaxima.hpp"
#include "procedures/TopList.hpp"
#include "procedures/TraitShuffle.hpp"
#include "procedures/WorkerPool.hpp"

namespace zovek {

/// Candidates per task of the maxT scan.
constexpr std::uint64_t kScanRangeSize = 2048;

/// No floor: every lane of a block valued exactly.
struct NoFloors {
    void operator()(std::size_t, double* floor) const {
        std::fill(floor, floor + kMaxBlockLanes, -std::numeric_limits<double>::infinity());
    }
};

/// The scan valued by the workers of `pool` on every lane of `block`, lane 0 being the trait
/// table in its scan order: the records of lane 0 go to `top` in enumeration order, and
/// `others(worker, candidate, out)` sees the statistics of all lanes of every candidate. Where
/// `floors(worker, floor)` sets floor[lane] for lanes 1 and up, `others` sees there only the
/// values above it exactly, any other value not above it (lane 0 is always exact).
template <class Trait, class Record, class Better, class Others, class Floors = NoFloors>
void keepLargestOnBlock(const LaneBlock<Trait>& block,
                        const CandidateEnumeration<CandidateOf<Record>>& candidates,
                        TopList<Record, Better>& top, WorkerPool& pool, ProgressMeter& progress,
                        Others others, Floors floors = Floors{}) {
    const LaneStatistic<Trait> statistic(pairAdjustmentOfRun());
    if constexpr (std::is_same_v<CandidateOf<Record>, MarkerPair>) {
        // Pairs in tiles, smaller than those of a single lane: each pair costs a lane's worth
        // of work for every lane of the block.
        struct BlockRow {
            const LaneBlock<Trait>& block;
            const LaneStatistic<Trait>& statistic;
            Others& others;
            Floors& floors;
            void row(std::size_t worker, std::uint64_t i, const std::uint64_t* js,
                     std::size_t count, double* values) const {
                double out[kMaxBlockLanes];
                double floor[kMaxBlockLanes];
                for (std::size_t k = 0; k < count; ++k) {
                    const MarkerPair c{i, js[k]};
                    // Floors cost a look at every lane's leaders: only set for a kernel that
                    // reads them.
                    if constexpr (LaneStatistic<Trait>::template readsFloors<MarkerPair>()) {
                        floors(worker, floor);
                        floor[0] = -std::numeric_limits<double>::infinity();
                        statistic.evaluateAbove(block, c, floor, out);
                    } else {
                        statistic.evaluate(block, c, out);
                    }
                    values[k] = out[0];
                    others(worker, c, out);
                }
            }
        };
        keepPairsInTiles(candidates, top, pool, progress, kTileColumns / 8,
                         BlockRow{block, statistic, others, floors});
        return;
    }
    keepInChunks(candidates, top, pool, kScanRangeSize, progress,
                 [&](std::size_t worker, CandidateRange range, Record* records) {
                     double out[kMaxBlockLanes];
                     candidates.forRange(range, [&](const CandidateOf<Record>& c) {
                         statistic.evaluate(block, c, out);
                         *records++ = makeRecord<Record>(out[0], c);
                         others(worker, c, out);
                     });
                 });
}

/// The scan on the trait table in its current order, valued by threads: pairs in tiles,
/// markers on a block of that single lane.
template <class Trait, class Record, class Better>
void keepLargestStatistics(const Trait& trait,
                           const CandidateEnumeration<CandidateOf<Record>>& candidates,
                           TopList<Record, Better>& top, ProgressMeter& progress) {
    if constexpr (std::is_same_v<CandidateOf<Record>, MarkerPair>) {
        keepLargestObservedPairs(trait, candidates, top, progress);
        return;
    }
    LaneBlock<Trait> observed(subjectAmount(trait), 1);
    observed.referLane(0, trait);
    WorkerPool pool(threadAmountOfRun());
    keepLargestOnBlock(observed, candidates, top, pool, progress,
                       [](std::size_t, const CandidateOf<Record>&, const double*) {});
}

/// The largest permuted statistics of each lane of a block that one worker saw, with their
/// candidates: `size` per lane, kept as a heap with the smallest on top. When `size` exceeds the
/// number of kept records and no candidate is enumerated twice, the largest statistic of the
/// candidates not kept is among them, whichever records are kept in the end: had it been pushed
/// out, `size` statistics at least as large would remain, of `size` distinct candidates, and one
/// of them would not be kept.
template <class Candidate>
class LaneLeaders {
  public:
    LaneLeaders(std::size_t lanes, std::size_t size)
        : size_(size), heaps_(lanes), floors_(lanes, 0.0) {
        for (std::vector<Entry>& heap : heaps_) heap.reserve(size);
    }

    /// Offers the statistic of candidate `c` in `lane`. Only a value above 0 can become a
    /// maximum of the counts, which start from 0 and never take a NaN; a value not above the
    /// lane's floor is turned away by that one comparison, as nearly every value is.
    void offer(std::size_t lane, double value, const Candidate& c) {
        if (!(value > floors_[lane])) return;
        std::vector<Entry>& heap = heaps_[lane];
        if (heap.size() < size_) {
            heap.push_back(Entry{value, c});
            std::push_heap(heap.begin(), heap.end(), smallestOnTop);
        } else {
            std::pop_heap(heap.begin(), heap.end(), smallestOnTop);
            heap.back() = Entry{value, c};
            std::push_heap(heap.begin(), heap.end(), smallestOnTop);
        }
        if (heap.size() == size_) floors_[lane] = heap.front().value;
    }

    /// The value a statistic of `lane` must exceed to be offered at all: 0 until the lane holds
    /// `size` statistics (all above 0), then the smallest of them.
    double floor(std::size_t lane) const { return floors_[lane]; }

    /// The larger of `current` and the largest statistic of `lane` whose candidate `kept` refuses.
    template <class Kept>
    double largestNotKept(std::size_t lane, double current, const Kept& kept) const {
        for (const Entry& entry : heaps_[lane]) {
            if (entry.value > current && !kept(entry.candidate)) current = entry.value;
        }
        return current;
    }

  private:
    struct Entry {
        double value;
        Candidate candidate;
    };
    static bool smallestOnTop(const Entry& a, const Entry& b) { return a.value > b.value; }

    std::size_t size_;
    std::vector<std::vector<Entry>> heaps_;
    std::vector<double> floors_;
};

/// The counts of the permutations in lanes 1 and up of a block the scan valued along with the
/// trait table in lane 0: each kept rank takes its candidate's statistics, valued again on the
/// block, and the largest statistic of the others comes from the workers' lane leaders.
/// `permutationMaxima`, when given, notes each permutation's largest statistic.
template <class Trait, class Record>
void countScannedBlock(const LaneBlock<Trait>& block, const std::vector<Record>& top_vect,
                       const RankTable<CandidateOf<Record>>& top_pairs_hash_table,
                       const std::vector<LaneLeaders<CandidateOf<Record>>>& leaders,
                       std::vector<std::uint16_t>& p_vect, PermutationMaxima* permutationMaxima) {
    const std::size_t lanes = block.lanes();
    const LaneStatistic<Trait> statistic(pairAdjustmentOfRun());
    std::vector<double> rank_values(top_vect.size() * lanes);
    for (std::size_t x = 0; x < top_vect.size(); ++x) {
        double out[kMaxBlockLanes];
        statistic.evaluate(block, candidateOf(top_vect[x]), out);
        std::copy(out, out + lanes, rank_values.data() + x * lanes);
    }
    const auto kept = [&](const CandidateOf<Record>& c) {
        return top_pairs_hash_table.contains(c);
    };
    std::vector<double> permut_top_values(top_vect.size());
    for (std::size_t lane = 1; lane < lanes; ++lane) {
        double current_max = 0.0;
        for (const auto& seen : leaders) current_max = seen.largestNotKept(lane, current_max, kept);
        for (std::size_t x = 0; x < top_vect.size(); ++x) {
            permut_top_values[x] = rank_values[x * lanes + lane];
        }
        countStepDownMaxima(permut_top_values, current_max, top_vect, p_vect, permutationMaxima);
    }
}

/// The largest statistic of each lane among the candidates not kept, seen by one worker.
struct alignas(64) LaneMaxima {
    double value[kMaxBlockLanes];
};

/// The counts of `computeMaxTCounts` over blocks of permutations, from permutation `counted`
/// (those before it are counted already) to the last. Leaves `trait` in the order of the last
/// permutation, as the one-by-one counts do.
template <class Trait, class Record>
void countInBlocks(Trait& trait, const std::vector<Record>& top_vect,
                   const RankTable<CandidateOf<Record>>& top_pairs_hash_table,
                   const CandidateEnumeration<CandidateOf<Record>>& candidates,
                   std::vector<std::uint16_t>& p_vect, PermutationMaxima* permutationMaxima,
                   ProgressMeter& progress, std::uint32_t counted = 0) {
    using Candidate = CandidateOf<Record>;
    const std::size_t resultSize = top_vect.size();
    const std::uint32_t permutations = settings.permutationParam;
    const std::size_t blockLanes = blockLanesOfRun();
    const LaneStatistic<Trait> statistic(pairAdjustmentOfRun());
    WorkerPool pool(threadAmountOfRun());
    const auto tasks = orderFreeTasks(candidates, pool.workers());

    // rank_values[rank * lanes + lane]: the permuted statistic of the kept record at `rank`. A
    // rank belongs to one candidate, and the enumeration visits each candidate once, so every
    // entry has one writer.
    std::vector<double> rank_values(resultSize * blockLanes);
    std::vector<LaneMaxima> maxima(pool.workers());
    std::vector<double> permut_top_values(resultSize);
    std::optional<LaneBlock<Trait>> reused;
    for (std::uint32_t first = counted; first < permutations; first += blockLanes) {
        const std::size_t lanes = std::min<std::size_t>(blockLanes, permutations - first);
        // One block serves every whole block of permutations: its lanes keep their storage.
        if (!reused || reused->lanes() != lanes) reused.emplace(subjectAmount(trait), lanes);
        LaneBlock<Trait>& block = *reused;
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            shuffleSubjects(trait);
            if constexpr (LaneStatistic<Trait>::template readsLanes<Candidate>()) {
                block.copyLane(lane, trait);
            }
        }
        std::fill(rank_values.begin(), rank_values.end(), 0.0);
        for (LaneMaxima& m : maxima) std::fill(m.value, m.value + kMaxBlockLanes, 0.0);

        pool.run(tasks.size(), [&](std::size_t worker, std::size_t t) {
            double out[kMaxBlockLanes];
            double* current_max = maxima[worker].value;
            visitTask(candidates, tasks[t], [&](const Candidate& c) {
                if (top_pairs_hash_table.contains(c)) {
                    statistic.evaluate(block, c, out);
                    top_pairs_hash_table.forEachRank(c, [&](std::uint16_t rank) {
                        std::copy(out, out + lanes, rank_values.data() + rank * lanes);
                    });
                    return;
                }
                // Only a value above the running maximum changes it, so each lane needs the
                // exact statistic only there; the maximum stays exact by induction (it starts
                // at 0 and only ever takes exact values), and so do the permutation maxima.
                statistic.evaluateAbove(block, c, current_max, out);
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
            countStepDownMaxima(permut_top_values, current_max, top_vect, p_vect,
                                permutationMaxima);
        }
        progress.advance(lanes);
    }
}

}  // namespace zovek
