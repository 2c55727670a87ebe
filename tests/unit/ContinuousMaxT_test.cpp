// The continuous statistics inside a whole maxT run: the kept pairs, their statistics and
// their step-down permutation counts agree with direct calls of the statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MaxTFixture.hpp"
#include "procedures/MaxT.hpp"
#include "stats/ContinuousTestStat.hpp"

namespace zovek {
namespace {

class ContinuousMaxT : public zovek_test::ProcedureTest {
  protected:
    // Statistic of one pair for a given trait, under the current settings: with an adjustment set,
    // both markers are adjusted for, otherwise the plain pair test is used. Taking the trait as an
    // argument lets the same function serve the observed and the permuted traits.
    static double pairStatistic(const std::vector<double>& trait, std::uint64_t i,
                                std::uint64_t j) {
        const auto& t = tables;
        if (settings.adjustOption != AdjustOption::Unset) {
            return ContinuousTestStat::computeContinuous2DAdjust(
                trait, t.snp_matrix[i], t.snp_matrix[j], t.dimension_vect[i], t.dimension_vect[j],
                true, true, false);
        }
        return ContinuousTestStat::computeContinuous2DTestStat(trait, t.snp_matrix[i],
                                                               t.snp_matrix[j], t.dimension_vect[i],
                                                               t.dimension_vect[j], false);
    }

    // The kept pairs and counts computed directly: every pair's statistic sorted decreasing
    // (ties in enumeration order), then per permutation the step-down maxima.
    static void expectMatchesDirectComputation(std::size_t markers, int permutations) {
        const std::vector<double> original = tables.continuous_diagnostic_vect;
        struct Scored {
            double value;
            std::uint64_t i, j;
        };
        // All pairs are scored, not just the kept ones, because the step-down maxima below also
        // run over the pairs that were not kept. Five markers give 10 pairs.
        std::vector<Scored> all;
        for (std::uint64_t i = 0; i < markers; ++i) {
            for (std::uint64_t j = i + 1; j < markers; ++j) {
                all.push_back({pairStatistic(original, i, j), i, j});
            }
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const Scored& a, const Scored& b) { return a.value > b.value; });
        // Must be at least 1 and at most the number of pairs, since it indexes the sorted list.
        const std::size_t kept = settings.resultSizeParam;
        // The maxima below start at 0, so a kept pair with statistic 0 would be counted in every
        // permutation.
        ASSERT_GT(all[kept - 1].value, 0.0) << "every kept pair carries a contrast";

        const std::vector<TestStat2DObject> top_vect = MaxT::compute2DTopVect();
        ASSERT_EQ(top_vect.size(), kept);
        for (std::size_t x = 0; x < kept; ++x) {
            EXPECT_EQ(top_vect[x].i, all[x].i) << x;
            EXPECT_EQ(top_vect[x].j, all[x].j) << x;
            // Compared exactly, without tolerance: the run must reach the same double as the
            // direct call.
            EXPECT_EQ(top_vect[x].testStatValue, all[x].value) << x;
        }

        // These are counts of permutations, not yet p-values.
        const std::vector<std::uint16_t> p_vect = MaxT::compute2DPVect(top_vect);
        std::vector<double> trait = original;
        std::vector<std::uint16_t> expected(kept, 0);
        // Seeded after compute2DPVect has returned, so the loop below replays the random sequence
        // from its start. The counts agree only if the run draws its numbers in the same order as
        // this shuffle.
        std::srand(static_cast<unsigned>(settings.randomParam));
        for (int p = 0; p < permutations; ++p) {
            // Fisher-Yates shuffle from the front: element g is swapped with one of positions 0 to
            // g. The trait is not restored between permutations, so each one shuffles the result
            // of the one before.
            for (std::size_t g = 1; g < trait.size(); ++g) {
                std::swap(trait[static_cast<std::size_t>(std::rand()) % (g + 1)], trait[g]);
            }
            for (std::size_t x = 0; x < kept; ++x) {
                double maximum = 0.0;
                // The maximum for rank x covers that pair and every pair ranked below it. With 10
                // pairs and x = 3 it covers ranks 3 to 9.
                for (std::size_t y = x; y < all.size(); ++y) {
                    maximum = std::max(maximum, pairStatistic(trait, all[y].i, all[y].j));
                }
                // A permuted maximum equal to the observed value counts as well.
                if (maximum >= all[x].value) ++expected[x];
            }
        }
        EXPECT_EQ(p_vect, expected);
    }
};

TEST_F(ContinuousMaxT, PairScanAndCountsUseThePlainStatistic) {
    makeContinuousData(80, 5, 41);
    useHloSettings(DataTypeOption::Continuous, 2);
    settings.resultSizeParam = 4;
    settings.permutationParam = 15;
    settings.randomParam = 3;
    // The arguments repeat the marker count and permutationParam set above; the direct loop relies
    // on them matching.
    expectMatchesDirectComputation(5, 15);
}

TEST_F(ContinuousMaxT, PairScanAndCountsUseTheAdjustedStatistic) {
    makeContinuousData(80, 5, 43);
    useHloSettings(DataTypeOption::Continuous, 2);
    // Set after the general settings; it switches both the run and pairStatistic to the adjusted
    // statistic.
    settings.adjustOption = AdjustOption::CoDominant;
    settings.resultSizeParam = 3;
    settings.permutationParam = 10;
    settings.randomParam = 5;
    expectMatchesDirectComputation(5, 10);
}

TEST_F(ContinuousMaxT, SequentialRunWritesTheFTestResultFile) {
    makeContinuousData(60, 4, 47);
    useHloSettings(DataTypeOption::Continuous, 1);
    // The lines from here replace the mode chosen by useHloSettings, so single markers are ranked
    // by the association F test.
    settings.mainModeOption = MainModeOption::TraditionalMode;
    settings.hypothesisOption = HypothesisOption::Association;
    settings.testTypeOption = TestTypeOption::FTest;
    settings.resultSizeParam = 2;
    settings.permutationParam = 9;
    settings.randomParam = 11;
    std::vector<std::pair<double, std::string>> expected;
    for (std::size_t m = 0; m < 4; ++m) {
        expected.push_back({ContinuousTestStat::computeContinuous1DTestStat(
                                tables.continuous_diagnostic_vect, tables.snp_matrix[m],
                                tables.dimension_vect[m], false),
                            tables.snp_names[m]});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Constructing the object performs the whole run, so the result file can be read right after
    // it.
    MaxT run;
    std::istringstream result(read("result.txt"));
    std::string header, first, second;
    std::getline(result, header);
    std::getline(result, first);
    std::getline(result, second);
    EXPECT_NE(header.find("F-test"), std::string::npos) << header;
    // The marker carrying the trait effect leads with the smallest possible p-value.
    EXPECT_EQ(expected[0].second, "m0");
    // In a result line the marker name is the text before the first space and the p-value the text
    // after the last one.
    EXPECT_EQ(first.substr(0, first.find(' ')), "m0");
    // No permutation out of 9 reaches the leading marker, which gives (0 + 1) / (9 + 1) = 0.1.
    EXPECT_EQ(first.substr(first.rfind(' ') + 1), "0.1");
    EXPECT_EQ(second.substr(0, second.find(' ')), expected[1].second);
}

}  // namespace
}  // namespace zovek
