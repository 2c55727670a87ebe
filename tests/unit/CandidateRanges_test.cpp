// Numbered candidates: any cut of the candidate numbers into ranges visits exactly the
// enumeration order, and dropping repeated "-f" entries leaves every other pair in its place.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "MaxTFixture.hpp"
#include "procedures/CandidateEnumeration.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

/// The pair order written out directly: i < j ascending, or each listed marker (repeats kept
/// unless dropped) against the unlisted ones.
Pairs expectedPairs(std::size_t n, const std::vector<std::uint64_t>* filter, bool dropRepeats) {
    // Markers are numbered 0 to n - 1. Without a filter there are n(n - 1)/2 pairs, so n = 2 gives
    // the single pair (0, 1) and n = 12 gives 66.
    Pairs pairs;
    if (filter == nullptr) {
        for (std::uint64_t i = 0; i < n; ++i) {
            for (std::uint64_t j = i + 1; j < n; ++j) pairs.emplace_back(i, j);
        }
        return pairs;
    }
    // Holds the listed markers already used, so that a repeat is dropped at its second place and
    // the first one keeps its position in the order.
    std::vector<std::uint64_t> seen;
    for (std::uint64_t i : *filter) {
        if (dropRepeats && std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
        seen.push_back(i);
        for (std::uint64_t j = 0; j < n; ++j) {
            // A listed marker is no partner for another one, and the whole list is searched even
            // where repeats are dropped. With 8 markers and the list {1, 4, 1, 6, 4}, five markers
            // are unlisted: 25 pairs with the repeats kept, 15 without.
            if (std::find(filter->begin(), filter->end(), j) == filter->end()) {
                pairs.emplace_back(i, j);
            }
        }
    }
    return pairs;
}

/// The pairs visited through random consecutive ranges.
Pairs visitedInRanges(const CandidateEnumeration<MarkerPair>& candidates, std::mt19937& generator) {
    Pairs pairs;
    const std::uint64_t total = candidates.count();
    // Sizes 1 to 7 let the cuts fall inside as well as between the rows of one first marker, and
    // usually leave a shorter last range.
    const std::uint64_t size = std::uniform_int_distribution<std::uint64_t>(1, 7)(generator);
    for (const CandidateRange& range : splitCandidates(0, total, size)) {
        candidates.forRange(range, [&](const MarkerPair& p) { pairs.emplace_back(p.i, p.j); });
    }
    return pairs;
}

class CandidateRanges : public ProcedureTest {};

TEST_F(CandidateRanges, SplitCoversTheNumbersOnce) {
    // The ranges are half-open: 3 to 8, 8 to 13, 13 to 18 and 18 to 20, so the last one holds only
    // two numbers.
    const std::vector<CandidateRange> ranges = splitCandidates(3, 20, 5);
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges.front().begin, 3u);
    for (std::size_t r = 1; r < ranges.size(); ++r) EXPECT_EQ(ranges[r].begin, ranges[r - 1].end);
    EXPECT_EQ(ranges.back().end, 20u);
    EXPECT_EQ(ranges.back().end - ranges.back().begin, 2u);
    EXPECT_TRUE(splitCandidates(4, 4, 5).empty());
}

TEST_F(CandidateRanges, RangesVisitTheEnumerationOrder) {
    std::mt19937 generator(8);
    for (std::size_t n : {2u, 3u, 7u, 12u}) {
        // The enumeration gets neither the marker count nor the filter as an argument, so the
        // tables and settings have to be in place before it is built.
        tables = InputTables{};
        settings.filterParam = false;
        tables.snp_matrix.resize(n);
        const CandidateEnumeration<MarkerPair> all(HashMap::hashTableSize);
        EXPECT_EQ(visitedInRanges(all, generator), expectedPairs(n, nullptr, false)) << n;

        std::vector<Marker> markers;
        const CandidateEnumeration<Marker> single(HashMap::hashTableSize);
        for (const CandidateRange& range : splitCandidates(0, single.count(), 3)) {
            single.forRange(range, [&](const Marker& m) { markers.push_back(m); });
        }
        ASSERT_EQ(markers.size(), n);
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(markers[i].i, i);
    }
}

TEST_F(CandidateRanges, FilterListsWithRepeats) {
    std::mt19937 generator(9);
    // The lists cover a single marker, a descending order, a marker listed only twice, and repeats
    // mixed with other markers.
    const std::vector<std::vector<std::uint64_t>> lists = {{5}, {2, 0}, {3, 3}, {1, 4, 1, 6, 4}};
    for (const std::vector<std::uint64_t>& list : lists) {
        tables = InputTables{};
        tables.snp_matrix.resize(8);
        tables.snp_filter_vect = list;
        settings.filterParam = true;
        for (FilterRepeats repeats : {FilterRepeats::Kept, FilterRepeats::Dropped}) {
            const bool drop = repeats == FilterRepeats::Dropped;
            const CandidateEnumeration<MarkerPair> candidates(HashMap::hashTableSize, repeats);
            const Pairs expected = expectedPairs(8, &list, drop);
            // The count is checked by itself because visitedInRanges cuts its ranges from it: a
            // wrong count would show there only as missing or surplus pairs.
            EXPECT_EQ(candidates.count(), expected.size());
            EXPECT_EQ(visitedInRanges(candidates, generator), expected);
        }
    }
}

}  // namespace
}  // namespace zovek
