// The maxT scan: candidate enumeration and counts, the two-phase keep with its tie rules, the
// lowering of the result size, and the choice of the plain or adjusted pair statistic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "MaxTFixture.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/MaxT.hpp"
#include "procedures/TopList.hpp"
#include "stats/BinaryTestStat.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;

// Collects the pairs in the order the enumeration visits them. Apart from the table size, nothing
// is passed in: the number of markers and the filter come from the global `tables` and `settings`,
// so a test must set those before the call.
std::vector<std::pair<std::uint64_t, std::uint64_t>> enumeratedPairs() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    CandidateEnumeration<MarkerPair>(HashMap::hashTableSize).forEach([&](const MarkerPair& p) {
        pairs.emplace_back(p.i, p.j);
    });
    return pairs;
}

class MaxTScan : public ProcedureTest {};

TEST_F(MaxTScan, PairsWithoutFilterAscend) {
    // Resizing creates empty genotype columns, which is enough here: enumeration depends on how
    // many markers exist, not on their codes. Four markers give 4 * 3 / 2 = 6 pairs.
    tables.snp_matrix.resize(4);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
        {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    EXPECT_EQ(enumeratedPairs(), expected);
    EXPECT_EQ(CandidateEnumeration<MarkerPair>(HashMap::hashTableSize).count(), 6u);
}

// With a filter, each listed marker is paired in list order with every marker that is not listed,
// in ascending order. The listed marker stays in first place even when its index is larger, as in
// {5, 0}, so i < j holds only without a filter. With 4 markers and the list {2, 0}, marker 2 meets
// 1 and 3, then 0 meets 1 and 3; {2, 0} itself is left out because both are listed.
TEST_F(MaxTScan, FilterPairsAndTheirCount) {
    struct Case {
        std::size_t markers;
        std::vector<std::uint64_t> filter;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    };
    const std::vector<Case> cases = {
        {10, {5}, {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}},
        {4, {2, 0}, {{2, 1}, {2, 3}, {0, 1}, {0, 3}}},
        // A marker listed twice is enumerated twice and counted twice: 2 pairs, where
        // f * (n - f) with f = 2 would count none.
        {2, {0, 0}, {{0, 1}, {0, 1}}},
        {3, {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        tables = InputTables{};
        tables.snp_matrix.resize(c.markers);
        tables.snp_filter_vect = c.filter;
        settings.filterParam = true;
        EXPECT_EQ(enumeratedPairs(), c.pairs);
        // The count is obtained separately from the visit, so the two must agree for duplicates
        // and for a list that covers all markers.
        EXPECT_EQ(CandidateEnumeration<MarkerPair>(HashMap::hashTableSize).count(), c.pairs.size());
    }
}

TEST_F(MaxTScan, FewerThanTwoMarkersGiveNoPair) {
    // Zero markers is the delicate case, since an unsigned n - 1 would wrap around there.
    for (std::size_t n : {0u, 1u}) {
        tables.snp_matrix.resize(n);
        EXPECT_TRUE(enumeratedPairs().empty());
        EXPECT_EQ(CandidateEnumeration<MarkerPair>(HashMap::hashTableSize).count(), 0u);
    }
}

// Carries the position in the input beside the statistic, so that records with equal statistics
// can be told apart in the result.
struct Scored {
    double testStatValue;
    int order;  // enumeration order
};

// Offers the statistics one by one to a list of `size` records and returns the input positions of
// those kept, best first.
std::vector<int> keptOrder(std::size_t size, const std::vector<double>& statistics) {
    auto better = [](const Scored& a, const Scored& b) { return compareTestStatObjects(a, b); };
    TopList<Scored, decltype(better)> top(size, better);
    for (std::size_t k = 0; k < statistics.size(); ++k) {
        top.offer({statistics[k], static_cast<int>(k)});
    }
    std::vector<int> order;
    for (const Scored& s : top.release()) order.push_back(s.order);
    return order;
}

// The first `size` records fill the list and are sorted; a later one enters only if it is strictly
// better than the last kept, which then drops out. For size 3 and 5, 3, 1, 3, 5: the list starts
// as positions 0, 1, 2; the second 3 displaces the 1, giving 0, 1, 3; the second 5 goes behind the
// first and pushes out position 3, leaving 0, 4, 1. The NaN cases need a comparison that ranks any
// number before NaN, which a bare `>` does not do.
TEST(MaxTKeep, DecreasingStatisticTiesInEnumerationOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::size_t size;
        std::vector<double> statistics;
        std::vector<int> kept;
    };
    const std::vector<Case> cases = {
        {"first phase is sorted stably", 4, {1, 3, 1, 3}, {1, 3, 0, 2}},
        {"equal to the last kept does not enter", 2, {5, 4, 4}, {0, 1}},
        {"an entering record goes after its equals", 3, {5, 3, 1, 3, 5}, {0, 4, 1}},
        {"larger than all goes first", 2, {1, 2, 9}, {2, 1}},
        {"a NaN never enters the second phase", 2, {1, 2, nan}, {1, 0}},
        {"a NaN of the first phase ranks last and gives way", 2, {nan, 1, 0.5}, {1, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keptOrder(c.size, c.statistics), c.kept) << c.what;
    }
}

TEST_F(MaxTScan, ResultSizeIsLoweredToTheCandidates) {
    makeBinaryData(40, 4, 3);
    useHloSettings(DataTypeOption::Binary, 1);
    settings.resultSizeParam = 10;
    EXPECT_EQ(MaxT::compute1DTopVect().size(), 4u);
    EXPECT_EQ(settings.resultSizeParam, 4);

    // The previous call wrote 4 back into the settings, so the request is raised again; otherwise
    // the limit of 6 pairs could not show.
    settings.resultSizeParam = 10;
    EXPECT_EQ(MaxT::compute2DTopVect().size(), 6u);
    EXPECT_EQ(settings.resultSizeParam, 6);

    settings.resultSizeParam = 10;
    settings.filterParam = true;
    // All four markers are listed, so none is left as a partner and both the result and the size
    // become 0.
    tables.snp_filter_vect = {0, 1, 2, 3};
    EXPECT_TRUE(MaxT::compute2DTopVect().empty());
    EXPECT_EQ(settings.resultSizeParam, 0);
}

TEST_F(MaxTScan, KeepsTheLargestStatisticsOfAllPairs) {
    makeBinaryData(120, 7, 11);
    useHloSettings(DataTypeOption::Binary, 2);
    settings.resultSizeParam = 5;
    const std::vector<TestStat2DObject> top_vect = MaxT::compute2DTopVect();

    // Second computation: every pair's statistic, sorted by decreasing value, stable.
    std::vector<TestStat2DObject> all;
    const auto& t = tables;
    // Visits the 21 pairs in the same ascending order as the unfiltered scan, so the stable sort
    // below breaks ties the way the scan does.
    for (std::uint64_t i = 0; i < 7; ++i) {
        for (std::uint64_t j = i + 1; j < 7; ++j) {
            all.push_back({BinaryTestStat::computeBinary2DTestStat(
                               t.binary_diagnostic_vect, t.snp_matrix[i], t.snp_matrix[j],
                               t.dimension_vect[i], t.dimension_vect[j], t.affected_amount,
                               t.unaffected_amount, false),
                           i, j});
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.testStatValue > b.testStatValue;
    });
    ASSERT_EQ(top_vect.size(), 5u);
    for (std::size_t x = 0; x < 5; ++x) {
        // Compared exactly, without a tolerance: the scan has to deliver the same value as the
        // direct call.
        EXPECT_EQ(top_vect[x].testStatValue, all[x].testStatValue) << x;
        EXPECT_EQ(top_vect[x].i, all[x].i) << x;
        EXPECT_EQ(top_vect[x].j, all[x].j) << x;
    }
}

TEST_F(MaxTScan, AdjustmentFlagsFollowTheAdjustmentList) {
    makeBinaryData(150, 8, 5);
    useHloSettings(DataTypeOption::Binary, 2);
    // 8 markers form 28 pairs, so every pair is kept and can be looked up, in the second scan as
    // well.
    settings.resultSizeParam = 28;
    settings.adjustOption = AdjustOption::CoDominant;
    const auto& t = tables;
    const auto plain = [&](std::uint64_t i, std::uint64_t j) {
        return BinaryTestStat::computeBinary2DTestStat(
            t.binary_diagnostic_vect, t.snp_matrix[i], t.snp_matrix[j], t.dimension_vect[i],
            t.dimension_vect[j], t.affected_amount, t.unaffected_amount, false);
    };
    const auto adjusted = [&](std::uint64_t i, std::uint64_t j, bool first, bool second) {
        return BinaryTestStat::computeBinary2DAdjust(
            t.binary_diagnostic_vect, t.snp_matrix[i], t.snp_matrix[j], t.dimension_vect[i],
            t.dimension_vect[j], first, second, t.affected_amount, t.unaffected_amount, false);
    };
    const auto statisticOf = [](const std::vector<TestStat2DObject>& top, std::uint64_t i,
                                std::uint64_t j) {
        for (const auto& r : top) {
            if (r.i == i && r.j == j) return r.testStatValue;
        }
        // ADD_FAILURE is used because a fatal ASSERT cannot appear in a function that returns a
        // value; the -1.0 only completes the return.
        ADD_FAILURE() << "pair " << i << "," << j << " not kept";
        return -1.0;
    };

    // Without an adjustment list, both markers of a pair are adjusted for.
    const std::vector<TestStat2DObject> everyPair = MaxT::compute2DTopVect();
    EXPECT_EQ(statisticOf(everyPair, 1, 2), adjusted(1, 2, true, true));

    settings.adjustFilterParam = true;
    // Now each flag tells whether the marker at that place of the pair is listed: (3, 7) sets the
    // first, (1, 3) the second. Pair (1, 2) has no listed marker and gets the plain statistic,
    // although the adjustment option is still on.
    tables.adjust_filter_vect = {3};
    const std::vector<TestStat2DObject> listed = MaxT::compute2DTopVect();
    EXPECT_EQ(statisticOf(listed, 3, 7), adjusted(3, 7, true, false));
    EXPECT_EQ(statisticOf(listed, 1, 3), adjusted(1, 3, false, true));
    EXPECT_EQ(statisticOf(listed, 1, 2), plain(1, 2));
}

}  // namespace
}  // namespace zovek
