// The scan shared by the maxT, minP and marginal procedures: every candidate of the enumeration
// gets a value on the trait table of the run, and the best `resultSizeParam` records are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/ProgressMeter.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StatisticSelection.hpp"
#include "procedures/TopList.hpp"

namespace zovek {

/// Lowers `resultSizeParam` to the number of candidates when fewer exist, then values every
/// candidate with `valueOf(trait, statistic, candidate)` and keeps the best records by
/// `better`. Nothing is evaluated when no record is to be kept.
template <class Record, class ValueOf, class Better>
std::vector<Record> scanCandidates(std::size_t filterBucketAmount, PairAdjustment adjustment,
                                   ValueOf valueOf, Better better) {
    using Candidate = CandidateOf<Record>;
    const CandidateEnumeration<Candidate> candidates(filterBucketAmount);
    const std::uint64_t candidateAmount = candidates.count();
    const std::size_t resultSize = lowerResultSize(candidateAmount);
    if (resultSize == 0) return {};
    return visitTraitTable([&](const auto& trait) {
        using Trait = std::decay_t<decltype(trait)>;
        const CandidateStatistic<Trait> statistic(adjustment);
        TopList<Record, Better> top(resultSize, better);
        ProgressMeter progress("Scan", candidateAmount, "candidates");
        candidates.forEach([&](const Candidate& c) {
            top.offer(makeRecord<Record>(valueOf(trait, statistic, c), c));
            progress.advance();
        });
        return top.release();
    });
}

}  // namespace zovek
