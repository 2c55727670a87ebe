// The scan shared by the maxT, minP and marginal procedures: every candidate of the enumeration
// gets a value on the trait table of the run, and the best `resultSizeParam` records are kept.
// The straightforward scan values one candidate after the other; the chunked scan has threads
// value ranges of candidates into a buffer and then keeps them in enumeration order, so that
// both keep the same records in the same order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/ProgressMeter.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StatisticSelection.hpp"
#include "procedures/TopList.hpp"
#include "procedures/WorkerPool.hpp"

namespace zovek {

/// Lowers `resultSizeParam` to the number of candidates when fewer exist, then calls
/// `keep(trait, candidates, top, progress)` with the trait table of the run, which offers every
/// candidate's record to `top` in enumeration order. Nothing is evaluated when no record is to
/// be kept.
template <class Record, class Better, class Keep>
std::vector<Record> scanTraitTable(std::size_t filterBucketAmount, Better better, Keep keep) {
    using Candidate = CandidateOf<Record>;
    const CandidateEnumeration<Candidate> candidates(filterBucketAmount);
    const std::uint64_t candidateAmount = candidates.count();
    const std::size_t resultSize = lowerResultSize(candidateAmount);
    if (resultSize == 0) return {};
    return visitTraitTable([&](const auto& trait) {
        TopList<Record, Better> top(resultSize, better);
        ProgressMeter progress("Scan", candidateAmount, "candidates");
        keep(trait, candidates, top, progress);
        return top.release();
    });
}

/// The straightforward scan: `valueOf(trait, statistic, candidate)` for one candidate after the
/// other, kept by `better`.
template <class Record, class ValueOf, class Better>
std::vector<Record> scanCandidates(std::size_t filterBucketAmount, PairAdjustment adjustment,
                                   ValueOf valueOf, Better better) {
    return scanTraitTable<Record>(
        filterBucketAmount, better,
        [&](const auto& trait, const auto& candidates, auto& top, ProgressMeter& progress) {
            using Trait = std::decay_t<decltype(trait)>;
            const CandidateStatistic<Trait> statistic(adjustment);
            candidates.forEach([&](const CandidateOf<Record>& c) {
                top.offer(makeRecord<Record>(valueOf(trait, statistic, c), c));
                progress.advance();
            });
        });
}

/// Runs `task(worker, range)` on the workers of `pool` for ranges of `rangeSize` candidates
/// that together cover the numbers 0 .. `total` - 1, a chunk of ranges at a time; after each
/// chunk, on the calling thread, `afterChunk(first, end)` with the numbers the chunk covered.
/// Candidates per chunk of `runInChunks`: enough ranges that no worker waits long for the
/// slowest at the chunk's end.
inline std::uint64_t chunkSizeFor(const WorkerPool& pool, std::uint64_t rangeSize) {
    return std::max<std::uint64_t>(rangeSize, 1) * pool.workers() * 4;
}

template <class Task, class AfterChunk>
void runInChunks(WorkerPool& pool, std::uint64_t total, std::uint64_t rangeSize, Task task,
                 AfterChunk afterChunk) {
    const std::uint64_t chunkSize = chunkSizeFor(pool, rangeSize);
    for (std::uint64_t first = 0; first < total; first += chunkSize) {
        const std::uint64_t end = std::min(total, first + chunkSize);
        const std::vector<CandidateRange> ranges = splitCandidates(first, end, rangeSize);
        pool.run(ranges.size(),
                 [&](std::size_t worker, std::size_t r) { task(worker, ranges[r]); });
        afterChunk(first, end);
    }
}

/// Offers the records of every candidate of `candidates` to `top`, in enumeration order: the
/// workers of `pool` fill a chunk of records by ranges of `rangeSize` candidates with
/// `valueRange(worker, range, records)`, which writes the record of candidate `range.begin + x`
/// to `records[x]`; then the chunk is offered.
template <class Record, class Better, class ValueRange>
void keepInChunks(const CandidateEnumeration<CandidateOf<Record>>& candidates,
                  TopList<Record, Better>& top, WorkerPool& pool, std::uint64_t rangeSize,
                  ProgressMeter& progress, ValueRange valueRange) {
    const std::uint64_t total = candidates.count();
    std::vector<Record> records(
        static_cast<std::size_t>(std::min(total, chunkSizeFor(pool, rangeSize))));
    std::uint64_t chunkFirst = 0;
    runInChunks(
        pool, total, rangeSize,
        [&](std::size_t worker, CandidateRange range) {
            valueRange(worker, range, records.data() + (range.begin - chunkFirst));
        },
        [&](std::uint64_t first, std::uint64_t end) {
            for (std::uint64_t x = first; x < end; ++x) top.offer(records[x - first]);
            progress.advance(end - first);
            chunkFirst = end;
        });
}

}  // namespace zovek
