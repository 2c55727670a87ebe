// The scan of every pair once on the trait table in its observed order (parallel step 1, and
// the sequential runs whose counts do not value the observed trait along with a block of
// permutations). The pairs are valued in tiles of a few first markers against a run of second
// markers, so that the genotypes of a tile stay in cache, by threads, into a buffer of a band
// of rows; the band's records are then offered in enumeration order, so that the kept records
// and their order are those of the one-by-one scan.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/InputTables.hpp"
#include "app/ProgressMeter.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/LaneStatistic.hpp"
#include "procedures/PairTiles.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StatisticSelection.hpp"
#include "procedures/TopList.hpp"
#include "procedures/TraitShuffle.hpp"
#include "procedures/WorkerPool.hpp"
#include "stats/engine/binary/BinaryObservedPairs.hpp"
#include "stats/engine/continuous/ContinuousObservedPairs.hpp"

namespace zovek {

/// The single-trait pair kernel of a trait type, where the engine has one: `type` and
/// `make(trait)`.
template <class Trait>
struct ObservedPairsOf;

/// Binary traits: the cells counted on genotypes sorted by the trait's status.
template <>
struct ObservedPairsOf<BinaryTrait> {
    using type = BinaryObservedPairs;
    static BinaryObservedPairs make(const BinaryTrait& trait) {
        return BinaryObservedPairs(tables, trait, tables.affected_amount,
                                   tables.unaffected_amount);
    }
};

/// Continuous traits: the summaries of eight pairs formed in one walk over the subjects.
template <>
struct ObservedPairsOf<ContinuousTrait> {
    using type = ContinuousObservedPairs;
    static ContinuousObservedPairs make(const ContinuousTrait& trait) {
        return ContinuousObservedPairs(tables, trait);
    }
};

/// The pair statistic of the run settings on one trait vector: the fast engine's statistic on a
/// block of that single lane. Const and safe to share between threads.
template <class Trait, class = void>
class ObservedPairStatistic {
  public:
    ObservedPairStatistic(const Trait& trait, PairAdjustment adjustment)
        : block_(subjectAmount(trait), 1), statistic_(adjustment) {
        block_.referLane(0, trait);
    }

    /// out[k]: the statistic of the pair (`i`, js[k]), k < `count`.
    void row(std::size_t /*worker*/, std::uint64_t i, const std::uint64_t* js, std::size_t count,
             double* out) const {
        double lanes[kMaxBlockLanes];
        for (std::size_t k = 0; k < count; ++k) {
            statistic_.evaluate(block_, MarkerPair{i, js[k]}, lanes);
            out[k] = lanes[0];
        }
    }

  private:
    LaneBlock<Trait> block_;
    LaneStatistic<Trait> statistic_;
};

/// A trait type with a single-trait pair kernel: the kernel for the pairs it covers, the
/// statistic itself for the others.
template <class Trait>
class ObservedPairStatistic<Trait, std::void_t<typename ObservedPairsOf<Trait>::type>> {
  public:
    ObservedPairStatistic(const Trait& trait, PairAdjustment adjustment)
        : trait_(trait), pairs_(ObservedPairsOf<Trait>::make(trait)), statistic_(adjustment) {}

    /// out[k]: the statistic of the pair (`i`, js[k]), k < `count`; the runs of covered pairs
    /// without adjustment go to the kernel together.
    void row(std::size_t /*worker*/, std::uint64_t i, const std::uint64_t* js, std::size_t count,
             double* out) const {
        std::size_t run = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const MarkerPair p{i, js[k]};
            const PairCall call = statistic_.callFor(p);
            const bool covered = pairs_.covers(i) && pairs_.covers(js[k]);
            if (covered && !call.adjusted) continue;
            pairs_.pairs(i, js + run, k - run, out + run);
            out[k] = covered ? pairs_.adjustedPair(i, js[k], call.adjustFirst, call.adjustSecond)
                             : statistic_(trait_, p, call);
            run = k + 1;
        }
        pairs_.pairs(i, js + run, count - run, out + run);
    }

  private:
    const Trait& trait_;
    typename ObservedPairsOf<Trait>::type pairs_;
    CandidateStatistic<Trait> statistic_;
};

/// Second markers valued together against one row of a tile.
constexpr std::uint64_t kRunColumns = 16;

/// Offers the record of every pair of `candidates` to `top`, in enumeration order, with
/// `value.row(worker, i, js, count, out)` computing the statistics of the pairs (i, js[k]) in
/// tiles of at most `mostColumns` columns on the workers of `pool`.
template <class Record, class Better, class Value>
void keepPairsInTiles(const CandidateEnumeration<MarkerPair>& candidates,
                      TopList<Record, Better>& top, WorkerPool& pool, ProgressMeter& progress,
                      std::uint64_t mostColumns, Value&& value) {
    const std::uint64_t tileColumns = tileColumnsFor(candidates, pool.workers(), mostColumns);
    const std::size_t rows = candidates.rows();
    const std::uint64_t columns = candidates.columns();
    // A band holds enough tiles that no worker waits long for the slowest at its end.
    const std::uint64_t bandPairs = pool.workers() * 16 * kTileRows * tileColumns;
    std::vector<double> values;
    std::vector<PairTile> tiles;
    for (std::size_t bandBegin = 0; bandBegin < rows;) {
        std::size_t bandEnd = bandBegin;
        const std::uint64_t first = candidates.rowNumber(bandBegin);
        std::uint64_t pairs = 0;
        tiles.clear();
        while (bandEnd < rows && pairs < bandPairs) {
            const std::size_t tileEnd = std::min(rows, bandEnd + kTileRows);
            appendPairTiles(candidates, bandEnd, tileEnd, tileColumns, tiles);
            pairs += pairsOfRows(candidates, bandEnd, tileEnd);
            bandEnd = tileEnd;
        }
        values.resize(static_cast<std::size_t>(pairs));
        pool.run(tiles.size(), [&](std::size_t worker, std::size_t t) {
            // A run of second markers at a time against every row of the tile, so that their
            // genotypes are read once from memory for all the rows.
            const PairTile& tile = tiles[t];
            std::uint64_t js[kRunColumns];
            for (std::uint64_t c = tile.columnBegin; c < tile.columnEnd; c += kRunColumns) {
                const std::uint64_t runEnd = std::min(tile.columnEnd, c + kRunColumns);
                for (std::uint64_t k = c; k < runEnd; ++k) js[k - c] = candidates.columnMarker(k);
                for (std::size_t r = tile.rowBegin; r < tile.rowEnd; ++r) {
                    const std::uint64_t from = std::max(c, candidates.firstColumn(r));
                    if (from >= runEnd) continue;
                    value.row(worker, candidates.rowMarker(r), js + (from - c), runEnd - from,
                              values.data() + (candidates.rowNumber(r) +
                                               (from - candidates.firstColumn(r)) - first));
                }
            }
        });
        const double* next = values.data();
        for (std::size_t r = bandBegin; r < bandEnd; ++r) {
            const std::uint64_t i = candidates.rowMarker(r);
            for (std::uint64_t c = candidates.firstColumn(r); c < columns; ++c) {
                top.offer(makeRecord<Record>(*next++, MarkerPair{i, candidates.columnMarker(c)}));
            }
        }
        progress.advance(pairs);
        bandBegin = bandEnd;
    }
}

/// The scan of the pairs on the trait table in its current order, valued by threads.
template <class Trait, class Record, class Better>
void keepLargestObservedPairs(const Trait& trait,
                              const CandidateEnumeration<MarkerPair>& candidates,
                              TopList<Record, Better>& top, ProgressMeter& progress) {
    const ObservedPairStatistic<Trait> statistic(trait, pairAdjustmentOfRun());
    WorkerPool pool(threadAmountOfRun());
    keepPairsInTiles(candidates, top, pool, progress, kTileColumns, statistic);
}

}  // namespace zovek
