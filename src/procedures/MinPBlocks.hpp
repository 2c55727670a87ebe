// The minP and marginal scans of the fast engine: the data sets of the run (every stored
// permutation, then the observed trait) are laid out once in blocks of lanes, and threads
// evaluate ranges of candidates block after block. Counts are integers and minima are exact, so
// the results do not depend on how the candidates were shared out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/ProgressMeter.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/CandidateScan.hpp"
#include "procedures/LaneStatistic.hpp"
#include "procedures/MinPCounts.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/TraitShuffle.hpp"
#include "procedures/WorkerPool.hpp"

namespace zovek {

/// Data set k of P stored permutations is permutation k for k < P and the observed trait for
/// k = P; data set k stands in lane k mod L of block k / L. The lanes read the stored vectors
/// in place, which must outlive the blocks.
template <class Trait>
class DataSetBlocks {
  public:
    DataSetBlocks(const Trait& observed, const std::vector<Trait>& rows, std::size_t lanes)
        : size_(rows.size() + 1), lanes_(lanes) {
        const std::size_t subjects = subjectAmount(observed);
        for (std::size_t first = 0; first < size_; first += lanes_) {
            LaneBlock<Trait>& block =
                blocks_.emplace_back(subjects, std::min(lanes_, size_ - first));
            for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
                const std::size_t k = first + lane;
                block.referLane(lane, k < rows.size() ? rows[k] : observed);
            }
        }
    }

    /// P + 1.
    std::size_t size() const { return size_; }
    const std::vector<LaneBlock<Trait>>& blocks() const { return blocks_; }
    /// The data set of lane 0 of block `b`.
    std::size_t firstOf(std::size_t b) const { return b * lanes_; }

  private:
    std::size_t size_;
    std::size_t lanes_;
    std::vector<LaneBlock<Trait>> blocks_;
};

/// The statistics of `amount` candidates on every data set, block after block (a kernel then
/// reuses what it derived from a block for all candidates): `stats[g * size + k]` for candidate
/// g and data set k.
template <class Trait, class Candidate>
void evaluateOnDataSets(const LaneStatistic<Trait>& statistic, const DataSetBlocks<Trait>& sets,
                        const Candidate* group, std::size_t amount, double* stats) {
    const std::vector<LaneBlock<Trait>>& blocks = sets.blocks();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (std::size_t g = 0; g < amount; ++g) {
            statistic.evaluate(blocks[b], group[g], stats + g * sets.size() + sets.firstOf(b));
        }
    }
}

/// Candidates evaluated together by `evaluateOnDataSets`: as many as keep their statistics
/// within about a million doubles, at most 256.
inline std::size_t dataSetGroupSize(std::size_t dataSets) {
    return std::clamp<std::size_t>((std::size_t{1} << 20) / dataSets, 1, 256);
}

/// The marginal count of every candidate of `range` (1 + the permutations whose statistic
/// reaches the observed one), written to `records` in order. The observed data set stands in
/// the last block, which is evaluated first, so that no candidate's statistics are kept.
template <class Record, class Trait>
void countMarginalInBlocks(const LaneStatistic<Trait>& statistic, const DataSetBlocks<Trait>& sets,
                           const CandidateEnumeration<CandidateOf<Record>>& candidates,
                           CandidateRange range, Record* records) {
    const std::vector<LaneBlock<Trait>>& blocks = sets.blocks();
    const std::size_t amount = static_cast<std::size_t>(range.end - range.begin);
    thread_local std::vector<double> observed;
    observed.resize(amount);
    double out[kMaxBlockLanes];
    const std::size_t last = blocks.size() - 1;
    const std::size_t observedLane = sets.size() - 1 - sets.firstOf(last);
    for (std::size_t step = 0; step < blocks.size(); ++step) {
        const std::size_t b = step == 0 ? last : step - 1;
        const LaneBlock<Trait>& block = blocks[b];
        std::size_t g = 0;
        candidates.forRange(range, [&](const CandidateOf<Record>& c) {
            statistic.evaluate(block, c, out);
            if (b == last) {
                observed[g] = out[observedLane];
                records[g] = makeRecord<Record>(PermutationCount{1}, c);
            }
            PermutationCount reached = 0;
            for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
                if (!(b == last && lane == observedLane) && out[lane] >= observed[g]) ++reached;
            }
            records[g].value += reached;
            ++g;
        });
    }
}

/// `lowerDataSetMinima` for every candidate of `range` that `skip` does not exclude, into
/// `q_vect`.
template <class Trait, class Candidate, class Skip>
void lowerMinimaInBlocks(const LaneStatistic<Trait>& statistic, const DataSetBlocks<Trait>& sets,
                         const CandidateEnumeration<Candidate>& candidates, CandidateRange range,
                         Skip skip, std::vector<PermutationCount>& q_vect) {
    const std::size_t groupSize = dataSetGroupSize(sets.size());
    thread_local std::vector<Candidate> group;
    thread_local std::vector<double> stats;
    thread_local std::vector<TestStat1DObject> test_vect;
    stats.resize(groupSize * sets.size());
    test_vect.resize(sets.size());
    group.clear();
    const auto lowerGroup = [&] {
        evaluateOnDataSets(statistic, sets, group.data(), group.size(), stats.data());
        for (std::size_t g = 0; g < group.size(); ++g) {
            for (std::size_t k = 0; k < sets.size(); ++k) {
                test_vect[k] = {stats[g * sets.size() + k], k};
            }
            lowerDataSetMinima(test_vect, q_vect);
        }
        group.clear();
    };
    candidates.forRange(range, [&](const Candidate& c) {
        if (skip(c)) return;
        group.push_back(c);
        if (group.size() == groupSize) lowerGroup();
    });
    if (!group.empty()) lowerGroup();
}

/// The step-down minP counts of `MinP::compute1DPVect` / `compute2DPVect` over blocks of data
/// sets: the candidates that `kept` excludes lower per-worker minima, which are then merged,
/// and the kept records follow from the last up, evaluated a few at a time by the workers.
template <class Trait, class Record, class Kept>
void stepDownInBlocks(const Trait& trait, const std::vector<Trait>& rows,
                      const std::vector<Record>& top_vect,
                      const CandidateEnumeration<CandidateOf<Record>>& candidates, Kept kept,
                      std::vector<PermutationCount>& q_vect, std::vector<PermutationCount>& p_vect,
                      ProgressMeter& progress) {
    using Candidate = CandidateOf<Record>;
    const LaneStatistic<Trait> statistic(PairAdjustment::None);
    const DataSetBlocks<Trait> sets(trait, rows, blockLanesOfRun());
    const std::size_t size = sets.size();
    WorkerPool pool(threadAmountOfRun());
    std::vector<std::vector<PermutationCount>> worker_q(pool.workers(), q_vect);
    runInChunks(
        pool, candidates.count(), candidates.count() / (pool.workers() * 16) + 1,
        [&](std::size_t worker, CandidateRange range) {
            lowerMinimaInBlocks(statistic, sets, candidates, range, kept, worker_q[worker]);
        },
        [&](std::uint64_t first, std::uint64_t end) { progress.advance(end - first); });
    // Each data set's minimum is the same whichever worker met it.
    for (const std::vector<PermutationCount>& q : worker_q) {
        for (std::size_t k = 0; k < size; ++k) q_vect[k] = std::min(q_vect[k], q[k]);
    }

    const std::size_t batch = pool.workers() * 4;
    std::vector<double> stats(batch * size);
    std::vector<TestStat1DObject> test_vect(size);
    for (std::size_t end = top_vect.size(); end > 0;) {
        const std::size_t amount = std::min(end, batch);
        pool.run(amount, [&](std::size_t, std::size_t t) {
            const Candidate c = candidateOf(top_vect[end - 1 - t]);
            evaluateOnDataSets(statistic, sets, &c, 1, stats.data() + t * size);
        });
        for (std::size_t t = 0; t < amount; ++t) {
            for (std::size_t k = 0; k < size; ++k) test_vect[k] = {stats[t * size + k], k};
            lowerDataSetMinima(test_vect, q_vect);
            const std::size_t b = end - 1 - t;
            p_vect[b] = dataSetsAtMost(q_vect, top_vect[b].value);
        }
        end -= amount;
    }
}

}  // namespace zovek
