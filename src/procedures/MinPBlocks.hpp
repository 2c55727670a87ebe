// The passes of the minP and marginal procedures over the data sets of the run (every
// permutation and the observed trait), replayed block after block from the seeded generator, so
// that memory holds one block and what each candidate of a chunk keeps of its statistics. Both
// engines run them: the fast one with its kernels, blocks of lanes and threads splitting the
// candidates, the straightforward one with the statistic itself, one data set at a time. Counts
// are integers and minima are exact, so the results do not depend on how the work was shared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/ProgressMeter.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/CandidateTallies.hpp"
#include "procedures/DataSetLeaders.hpp"
#include "procedures/LaneStatistic.hpp"
#include "procedures/MinPCounts.hpp"
#include "procedures/PermutationReplay.hpp"
#include "procedures/RankTable.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/TopList.hpp"
#include "procedures/WorkerPool.hpp"

namespace zovek {

/// Most candidates of a chunk, whose tallies live through one replay: few replays, each of
/// which shuffles every permutation again.
constexpr std::size_t kMostChunkCandidates = std::size_t{1} << 17;
/// Most leading statistics of a chunk's tallies (16 MB).
constexpr std::size_t kMostLeadingStatistics = std::size_t{1} << 20;
/// Leading statistics per candidate in the first chunk of the minP scan: every count up to 7
/// is then known. Later chunks keep no more than the largest kept count so far needs, and a
/// scan whose statistics all fit the tallies keeps them all.
constexpr std::size_t kScanLeading = 8;
/// Most statistics of a group of candidates evaluated on every data set at once.
constexpr std::size_t kMostGroupStatistics = std::size_t{1} << 20;
/// Most entries of the data-set leaders of a minP scan, data sets × (kept records + 1).
constexpr std::size_t kMostLeaderEntries = std::size_t{1} << 20;
/// Candidates per task: long ranges let a kernel reuse what it derived from a block.
constexpr std::uint64_t kMinRangeSize = 64;
constexpr std::uint64_t kMaxRangeSize = 4096;

/// The statistic of the run on every data set: with the fast engine its kernels on blocks of
/// `laneBlockParam` lanes and the threads of the run, otherwise the statistic itself on one
/// data set at a time.
template <class Trait>
class DataSetPasses {
  public:
    explicit DataSetPasses(const Trait& observed)
        : statistic_(PairAdjustment::None, settings.engineOption),
          replay_(observed, settings.permutationParam, fast() ? blockLanesOfRun() : 1),
          pool_(fast() ? threadAmountOfRun() : 1) {}

    static bool fast() { return settings.engineOption == EngineOption::Fast; }
    /// P + 1.
    std::size_t dataSets() const { return replay_.dataSets(); }

    /// Evaluates `amount` candidates on every data set, block after block: `forRange(range,
    /// visit)` calls `visit(g, candidate)` for the candidates numbered g in `range`, and the
    /// workers call `take(g, out, sets, lanes, firstBlock)` with a block's statistics, one
    /// worker per g at a time. `progress`, when given, advances to `amount` candidates in step
    /// with the data sets evaluated.
    template <class ForRange, class Take>
    void evaluate(std::size_t amount, ForRange forRange, Take take, ProgressMeter* progress) {
        const std::uint64_t rangeSize =
            std::clamp<std::uint64_t>(amount / (pool_.workers() * 4), kMinRangeSize, kMaxRangeSize);
        const std::vector<CandidateRange> ranges = splitCandidates(0, amount, rangeSize);
        bool firstBlock = true;
        std::uint64_t setsDone = 0;
        std::uint64_t reported = 0;
        replay_.forEachBlock([&](const LaneBlock<Trait>& block, const DataSet* sets) {
            pool_.run(ranges.size(), [&](std::size_t, std::size_t r) {
                double out[kMaxBlockLanes];
                forRange(ranges[r], [&](std::size_t g, const auto& c) {
                    statistic_.evaluate(block, c, out);
                    take(g, out, sets, block.lanes(), firstBlock);
                });
            });
            firstBlock = false;
            setsDone += block.lanes();
            const std::uint64_t done = amount * setsDone / dataSets();
            if (progress) progress->advance(done - reported);
            reported = done;
        });
    }

  private:
    LaneStatistic<Trait> statistic_;
    PermutationReplay<Trait> replay_;
    WorkerPool pool_;
};

/// `forRange` of `DataSetPasses::evaluate` for the candidates numbered `first` + g.
template <class Candidate>
auto enumerationFrom(const CandidateEnumeration<Candidate>& candidates, std::uint64_t first) {
    return [&candidates, first](CandidateRange range, auto&& visit) {
        std::size_t g = static_cast<std::size_t>(range.begin);
        candidates.forRange({first + range.begin, first + range.end},
                            [&](const Candidate& c) { visit(g++, c); });
    };
}

/// For every candidate of `list` in order, `visit(x, test_vect)` with its statistic on every
/// data set (data set k at position k, with `i` = k), evaluated a group at a time.
template <class Trait, class Candidate, class Visit>
void forEachStatisticsOf(DataSetPasses<Trait>& passes, const std::vector<Candidate>& list,
                         Visit visit) {
    const std::size_t size = passes.dataSets();
    const std::size_t groupSize = std::max<std::size_t>(kMostGroupStatistics / size, 1);
    std::vector<double> stats(std::min(groupSize, list.size()) * size);
    std::vector<TestStat1DObject> test_vect(size);
    for (std::size_t first = 0; first < list.size(); first += groupSize) {
        const std::size_t amount = std::min(groupSize, list.size() - first);
        passes.evaluate(
            amount,
            [&](CandidateRange range, auto&& visitCandidate) {
                for (std::uint64_t g = range.begin; g < range.end; ++g) {
                    visitCandidate(static_cast<std::size_t>(g), list[first + g]);
                }
            },
            [&](std::size_t g, const double* out, const DataSet* sets, std::size_t lanes, bool) {
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    stats[g * size + sets[lane]] = out[lane];
                }
            },
            nullptr);
        for (std::size_t g = 0; g < amount; ++g) {
            for (std::size_t k = 0; k < size; ++k) test_vect[k] = {stats[g * size + k], k};
            visit(first + g, test_vect);
        }
    }
}

/// The candidates of the enumeration in chunks of tallies that keep `leading` statistics each:
/// `visit(chunk, tallies)` after each chunk's replay, the tallies of candidate
/// `chunk.begin` + g at g.
template <class Trait, class Candidate, class Visit>
void tallyInChunks(DataSetPasses<Trait>& passes, const CandidateEnumeration<Candidate>& candidates,
                   std::size_t leading, ProgressMeter& progress, Visit visit) {
    const std::uint64_t total = candidates.count();
    const std::size_t capacity = std::clamp<std::size_t>(
        kMostLeadingStatistics / std::max<std::size_t>(leading, 1), 1, kMostChunkCandidates);
    CandidateTallies tallies(static_cast<std::size_t>(std::min<std::uint64_t>(capacity, total)),
                             leading, passes.dataSets());
    for (std::uint64_t first = 0; first < total; first += capacity) {
        const std::size_t amount =
            static_cast<std::size_t>(std::min<std::uint64_t>(capacity, total - first));
        passes.evaluate(
            amount, enumerationFrom(candidates, first),
            [&](std::size_t g, const double* out, const DataSet* sets, std::size_t lanes,
                bool firstBlock) { tallies.take(g, out, sets, lanes, firstBlock); },
            &progress);
        visit(CandidateRange{first, first + amount}, tallies);
    }
}

/// The marginal count of every candidate offered to `top` in enumeration order. With `leaders`
/// every candidate offers them its counts up to the returned limit (a candidate with a NaN
/// statistic through the sorted walk of all its statistics).
template <class Trait, class Record, class Better>
PermutationCount scanMarginalCounts(DataSetPasses<Trait>& passes,
                                    const CandidateEnumeration<CandidateOf<Record>>& candidates,
                                    TopList<Record, Better>& top,
                                    DataSetLeaders<CandidateOf<Record>>* leaders,
                                    ProgressMeter& progress) {
    using Candidate = CandidateOf<Record>;
    const std::size_t dataSets = passes.dataSets();
    PermutationCount exactUpTo = static_cast<PermutationCount>(dataSets);
    std::vector<Candidate> walked;
    const bool allFit = candidates.count() <= kMostLeadingStatistics / dataSets;
    // How many candidates met each marginal count: the kept records' largest count is at most
    // the one of the R-th smallest so far.
    std::vector<std::uint64_t> met(leaders ? dataSets + 1 : 0, 0);
    std::uint64_t seen = 0;
    tallyInChunks(
        passes, candidates,
        !leaders ? 0
        : allFit ? dataSets
                 : kScanLeading,
        progress, [&](CandidateRange chunk, CandidateTallies& tallies) {
            exactUpTo = std::min(exactUpTo, tallies.exactUpTo());
            std::size_t g = 0;
            walked.clear();
            candidates.forRange(chunk, [&](const Candidate& c) {
                const PermutationCount count = tallies.marginalCount(g);
                top.offer(makeRecord<Record>(count, c));
                if (leaders) ++met[count];
                if (leaders && tallies.sawNaN(g)) {
                    walked.push_back(c);
                } else if (leaders) {
                    tallies.forEachLeadingCount(g, [&](DataSet set, PermutationCount count) {
                        leaders->offer(set, count, c);
                    });
                }
                ++g;
            });
            forEachStatisticsOf(passes, walked, [&](std::size_t x, auto& test_vect) {
                forEachDataSetCount(test_vect, [&](std::uint64_t set, PermutationCount count) {
                    if (count <= exactUpTo) {
                        leaders->offer(static_cast<DataSet>(set), count, walked[x]);
                    }
                });
            });
            if (!leaders) return;
            seen += chunk.end - chunk.begin;
            const std::uint64_t kept = leaders->size() - 1;
            if (seen < kept) return;
            std::uint64_t reached = 0;
            for (std::size_t v = 0; v <= dataSets; ++v) {
                reached += met[v];
                if (reached >= kept) {
                    tallies.keepAtMost(v + 1);
                    break;
                }
            }
        });
    return exactUpTo;
}

/// Lowers `q_vect` with all statistics of the candidates of `walked`, then empties it.
template <class Trait, class Candidate>
void lowerMinimaOfAll(DataSetPasses<Trait>& passes, std::vector<Candidate>& walked,
                      std::vector<PermutationCount>& q_vect) {
    forEachStatisticsOf(passes, walked, [&](std::size_t, auto& test_vect) {
        lowerDataSetMinima(test_vect, q_vect);
    });
    walked.clear();
}

/// The straightforward step-down over the candidates that `kept` refuses: all statistics of a
/// group of them at a time, sorted.
template <class Trait, class Candidate, class Kept>
void lowerMinimaNotKept(DataSetPasses<Trait>& passes,
                        const CandidateEnumeration<Candidate>& candidates, const Kept& kept,
                        std::vector<PermutationCount>& q_vect, ProgressMeter& progress) {
    const std::size_t groupSize =
        std::max<std::size_t>(kMostGroupStatistics / passes.dataSets(), 1);
    std::vector<Candidate> walked;
    candidates.forEach([&](const Candidate& c) {
        if (!kept(c)) walked.push_back(c);
        if (walked.size() == groupSize) lowerMinimaOfAll(passes, walked, q_vect);
        progress.advance();
    });
    lowerMinimaOfAll(passes, walked, q_vect);
}

/// The step-down counts of the kept records, from the last up: each lowers `q_vect` with all
/// its statistics, then counts the data sets whose minimum is at most its own count.
template <class Trait, class Record>
void countKeptRecords(DataSetPasses<Trait>& passes, const std::vector<Record>& top_vect,
                      std::vector<PermutationCount>& q_vect,
                      std::vector<PermutationCount>& p_vect) {
    std::vector<CandidateOf<Record>> lastFirst;
    for (std::size_t b = top_vect.size(); b-- > 0;) lastFirst.push_back(candidateOf(top_vect[b]));
    forEachStatisticsOf(passes, lastFirst, [&](std::size_t x, auto& test_vect) {
        const std::size_t b = top_vect.size() - 1 - x;
        lowerDataSetMinima(test_vect, q_vect);
        p_vect[b] = dataSetsAtMost(q_vect, top_vect[b].value);
    });
}

/// The fast step-down in one pass over the candidates: each keeps its `largest` + 1 largest
/// statistics, `largest` being the largest kept count (larger counts decide no step-down count).
/// The candidates not kept lower `q_vect`; the kept records' counts are noted by rank and
/// counted from the last up afterwards, or, when they do not fit or a statistic is NaN,
/// evaluated again in full.
template <class Trait, class Record>
void stepDownByLeadingCounts(DataSetPasses<Trait>& passes, const std::vector<Record>& top_vect,
                             const RankTable<CandidateOf<Record>>& top_pairs_hash_table,
                             const CandidateEnumeration<CandidateOf<Record>>& candidates,
                             PermutationCount largest, std::vector<PermutationCount>& q_vect,
                             std::vector<PermutationCount>& p_vect, ProgressMeter& progress) {
    using Candidate = CandidateOf<Record>;
    const std::size_t leading = std::size_t{largest} + 1;
    bool keptNoted = top_vect.size() * leading <= kMostLeadingStatistics;
    std::vector<std::vector<std::pair<DataSet, PermutationCount>>> kept_counts(
        keptNoted ? top_vect.size() : 0);
    std::vector<Candidate> walked;
    tallyInChunks(
        passes, candidates, leading, progress,
        [&](CandidateRange chunk, CandidateTallies& tallies) {
            std::size_t g = 0;
            candidates.forRange(chunk, [&](const Candidate& c) {
                const bool nan = tallies.sawNaN(g);
                const bool kept = top_pairs_hash_table.forEachRank(c, [&](std::uint16_t rank) {
                    if (nan) keptNoted = false;
                    if (!keptNoted) return;
                    tallies.forEachLeadingCount(g, [&](DataSet set, PermutationCount count) {
                        kept_counts[rank].emplace_back(set, count);
                    });
                });
                if (!kept && nan) {
                    walked.push_back(c);
                } else if (!kept) {
                    tallies.forEachLeadingCount(g, [&](DataSet set, PermutationCount count) {
                        if (count < q_vect[set]) q_vect[set] = count;
                    });
                }
                ++g;
            });
            lowerMinimaOfAll(passes, walked, q_vect);
        });
    if (!keptNoted) {
        countKeptRecords(passes, top_vect, q_vect, p_vect);
        return;
    }
    for (std::size_t b = top_vect.size(); b-- > 0;) {
        for (const auto& [set, count] : kept_counts[b]) {
            if (count < q_vect[set]) q_vect[set] = count;
        }
        p_vect[b] = dataSetsAtMost(q_vect, top_vect[b].value);
    }
}

}  // namespace zovek
