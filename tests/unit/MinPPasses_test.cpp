// The pieces of the minP and marginal passes: the replayed permutations against shuffles of
// stored copies, the tallies of a candidate against the sorted walk of all its statistics, the
// data-set leaders against the smallest count over the candidates not kept, and whole runs of
// the fast engine against the straightforward one where the step-down counts come from the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "MaxTFixture.hpp"
#include "procedures/CandidateTallies.hpp"
#include "procedures/DataSetLeaders.hpp"
#include "procedures/MinP.hpp"
#include "procedures/MinPCounts.hpp"
#include "procedures/PermutationReplay.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;

/// Data set k < P: a copy of `observed` shuffled once after `srand(seed)` and the k shuffles
/// before it; data set P: `observed`.
std::vector<std::vector<double>> storedDataSets(const std::vector<double>& observed,
                                                std::uint32_t permutations, unsigned seed) {
    std::vector<std::vector<double>> rows;
    std::srand(seed);
    for (std::uint32_t p = 0; p < permutations; ++p) {
        std::vector<double> row = observed;
        for (std::size_t g = 1; g < row.size(); ++g) {
            std::swap(row[static_cast<std::size_t>(std::rand()) % (g + 1)], row[g]);
        }
        rows.push_back(row);
    }
    rows.push_back(observed);
    return rows;
}

TEST(PermutationReplay, EveryReplayHandsOutTheStoredDataSetsOnce) {
    std::vector<double> observed(23);
    for (std::size_t s = 0; s < observed.size(); ++s) observed[s] = static_cast<double>(s);
    settings.randomParam = 77;
    for (const std::uint32_t permutations : {0u, 1u, 63u, 64u, 130u}) {
        const auto stored = storedDataSets(observed, permutations, 77);
        for (const std::size_t lanes : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
            const PermutationReplay<std::vector<double>> replay(observed, permutations, lanes);
            for (int pass = 0; pass < 2; ++pass) {
                std::vector<int> seen(permutations + 1, 0);
                std::size_t blocks = 0;
                replay.forEachBlock(
                    [&](const LaneBlock<std::vector<double>>& block, const DataSet* sets) {
                        if (blocks++ == 0) {
                            EXPECT_EQ(sets[0], permutations) << "observed first";
                        }
                        EXPECT_LE(block.lanes(), lanes);
                        for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
                            ++seen[sets[lane]];
                            EXPECT_EQ(block.trait(lane), stored[sets[lane]])
                                << "P " << permutations << ", lanes " << lanes << ", set "
                                << sets[lane];
                        }
                    });
                EXPECT_EQ(blocks, (permutations + lanes) / lanes);
                EXPECT_EQ(seen, std::vector<int>(permutations + 1, 1));
            }
        }
    }
    EXPECT_EQ(observed[5], 5.0) << "the observed order stays";
}

/// The counts of the sorted walk over all of `values` (data set k at k).
std::map<DataSet, PermutationCount> walkedCounts(const std::vector<double>& values) {
    std::vector<TestStat1DObject> test_vect;
    for (std::size_t k = 0; k < values.size(); ++k) test_vect.push_back({values[k], k});
    std::map<DataSet, PermutationCount> counts;
    forEachDataSetCount(test_vect, [&](std::uint64_t set, PermutationCount count) {
        counts[static_cast<DataSet>(set)] = count;
    });
    // The walk leaves out the data set sorted last, which every statistic reaches.
    return counts;
}

/// `values` (the observed statistic last) taken by the tallies in blocks of `lanes`, the
/// observed lane first, as a replay hands them out.
CandidateTallies tallied(const std::vector<double>& values, std::size_t leading,
                         std::size_t lanes) {
    const std::size_t size = values.size();
    CandidateTallies tallies(1, leading, size);
    std::vector<DataSet> order;
    order.push_back(static_cast<DataSet>(size - 1));
    for (std::size_t k = 0; k + 1 < size; ++k) order.push_back(static_cast<DataSet>(k));
    for (std::size_t first = 0; first < size; first += lanes) {
        std::vector<double> out;
        std::vector<DataSet> sets;
        for (std::size_t x = first; x < std::min(size, first + lanes); ++x) {
            sets.push_back(order[x]);
            out.push_back(values[order[x]]);
        }
        tallies.take(0, out.data(), sets.data(), out.size(), first == 0);
    }
    return tallies;
}

TEST(CandidateTallies, LeadingCountsAreTheWalkedCountsUpToTheirLimit) {
    std::mt19937 generator(5);
    for (int round = 0; round < 300; ++round) {
        const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 40)(generator);
        // Few distinct values, so that runs of equal statistics cross the kept ones.
        const int distinct = std::uniform_int_distribution<int>(1, 6)(generator);
        std::vector<double> values(size);
        for (double& v : values) v = std::uniform_int_distribution<int>(0, distinct)(generator);
        const std::size_t leading = std::uniform_int_distribution<std::size_t>(1, 12)(generator);
        const std::size_t lanes = std::uniform_int_distribution<std::size_t>(1, 9)(generator);
        CandidateTallies tallies = tallied(values, leading, lanes);

        const auto walked = walkedCounts(values);
        const PermutationCount limit = tallies.exactUpTo();
        EXPECT_EQ(limit, leading >= size ? size : leading - 1);
        std::map<DataSet, PermutationCount> reported;
        tallies.forEachLeadingCount(0, [&](DataSet set, PermutationCount count) {
            EXPECT_TRUE(reported.emplace(set, count).second) << "one count per data set";
        });
        for (const auto& [set, count] : walked) {
            if (count <= limit) {
                EXPECT_EQ(reported[set], count) << round << ", set " << set;
            }
        }
        for (const auto& [set, count] : reported) {
            EXPECT_LE(count, limit);
            if (walked.count(set)) {
                EXPECT_EQ(walked.at(set), count);
            }
        }
        PermutationCount marginal = 1;
        for (std::size_t k = 0; k + 1 < size; ++k) marginal += values[k] >= values[size - 1];
        EXPECT_EQ(tallies.marginalCount(0), marginal);
        EXPECT_FALSE(tallies.sawNaN(0));
    }
}

TEST(CandidateTallies, ANaNIsNotedAndCountsForNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> values;  // the observed statistic last
        PermutationCount marginal;
    };
    for (const Case& c :
         {Case{{nan, 3.0, 1.0, 2.0}, 2}, Case{{4.0, 1.0, 0.0, nan}, 1}, Case{{1.0, 4.0, 3.0}, 2}}) {
        const CandidateTallies tallies = tallied(c.values, 2, 2);
        EXPECT_EQ(tallies.marginalCount(0), c.marginal);
        EXPECT_EQ(tallies.sawNaN(0), std::any_of(c.values.begin(), c.values.end(),
                                                 [](double v) { return std::isnan(v); }));
    }
}

TEST(DataSetLeaders, TheSmallestCountNotKeptSurvives) {
    std::mt19937 generator(9);
    for (int round = 0; round < 200; ++round) {
        const std::size_t candidates = std::uniform_int_distribution<std::size_t>(1, 30)(generator);
        const std::size_t keptAmount = std::uniform_int_distribution<std::size_t>(
            0, std::min<std::size_t>(candidates, 5))(generator);
        std::vector<PermutationCount> counts(candidates);
        for (auto& c : counts) c = std::uniform_int_distribution<PermutationCount>(1, 9)(generator);
        std::vector<std::uint64_t> order(candidates);
        for (std::size_t x = 0; x < candidates; ++x) order[x] = x;
        std::shuffle(order.begin(), order.end(), generator);
        const auto kept = [&](const Marker& m) {
            return std::find(order.begin(), order.begin() + static_cast<long>(keptAmount), m.i) !=
                   order.begin() + static_cast<long>(keptAmount);
        };
        DataSetLeaders<Marker> leaders(1, keptAmount + 1);
        PermutationCount expected = 100;
        for (std::uint64_t x = 0; x < candidates; ++x) {
            leaders.offer(0, counts[x], Marker{x});
            if (!kept(Marker{x})) expected = std::min(expected, counts[x]);
        }
        EXPECT_EQ(leaders.smallestNotKept(0, 100, kept), expected) << round;
    }
}

/// Fast runs whose step-down counts come from the data-set leaders of the scan (many pairs
/// with small counts) or from a second pass (few candidates), against the straightforward
/// engine, at 1 and several threads and lanes that do not divide the permutations.
class MinPLeaderRuns : public ProcedureTest {
  protected:
    std::string runWith(EngineOption engine, unsigned threads, std::uint16_t lanes) {
        settings.engineOption = engine;
        settings.threadParam = threads;
        settings.laneBlockParam = lanes;
        MinP procedure(false);
        return read("result.txt");
    }

    void expectSame(const char* what) {
        const std::string reference = runWith(EngineOption::Straightforward, 1, 1);
        EXPECT_NE(reference.find('\n'), std::string::npos);
        for (const auto& [threads, lanes] :
             {std::pair<unsigned, std::uint16_t>{1, 64}, {3, 7}, {8, 64}}) {
            EXPECT_EQ(runWith(EngineOption::Fast, threads, lanes), reference)
                << what << ", " << threads << " threads, " << lanes << " lanes";
        }
    }
};

TEST_F(MinPLeaderRuns, PairsWithSmallCountsAndFewCandidates) {
    for (const std::uint16_t dimension : {1, 2}) {
        for (const std::uint16_t permutations : {5, 99, 130}) {
            tables = InputTables{};
            makeBinaryData(120, 9, 17 + permutations);
            useHloSettings(DataTypeOption::Binary, dimension);
            settings.resultSizeParam = 3;
            settings.permutationParam = permutations;
            settings.randomParam = 3;
            expectSame(dimension == 2 ? "pairs" : "markers");
        }
    }
}

}  // namespace
}  // namespace zovek
