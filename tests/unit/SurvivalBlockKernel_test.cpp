// The survival block: every lane, put in time order once when it is set, gives bit for bit the
// statistic of its own trait vector, and the order of tied times does not matter.
#include "stats/SurvivalBlockKernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "app/RunSettings.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace zovek {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class SurvivalBlockKernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = RunSettings{};
        settings.minGroupSizeParam = 3;
        settings.pvalParam = 0.3;
        settings.mainModeOption = MainModeOption::HloMode;
        settings.generationOption = GenerationOption::OneCellApproach;
    }
    void TearDown() override {
        settings = RunSettings{};
        tables = InputTables{};
    }

    /// Markers of one to four codes with missing genotypes, and times with many ties, in no
    /// particular order.
    void makeData(std::size_t subjects, std::mt19937& generator) {
        tables = InputTables{};
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int codes : {3, 2, 4, 1, 3}) {
            GenotypeColumn column(subjects);
            for (GenotypeCode& c : column) {
                c = uniform(generator) < 0.05
                        ? kMissingGenotype
                        : static_cast<GenotypeCode>(
                              std::uniform_int_distribution<int>(0, codes - 1)(generator));
            }
            tables.snp_matrix.push_back(column);
            tables.dimension_vect.push_back(static_cast<std::uint16_t>(
                std::max<int>(1, *std::max_element(column.begin(), column.end()) + 1)));
        }
        for (std::size_t s = 0; s < subjects; ++s) {
            const int risk = std::max<int>(0, tables.snp_matrix[0][s]);
            tables.survival_diagnostic_vect.push_back(
                {std::floor(1.0 + 12.0 * uniform(generator) / (1 + risk)),
                 uniform(generator) < 0.3});
        }
    }
};

TEST_F(SurvivalBlockKernelTest, EveryLaneIsTheStatisticOfItsTraitVector) {
    std::mt19937 generator(17);
    int contrasted = 0;
    for (AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
        settings.analysisOption = analysis;
        for (std::size_t subjects : {12u, 61u, 140u}) {
            makeData(subjects, generator);
            const SurvivalBlockKernel kernel(tables);
            for (std::size_t lanes : {1u, 5u, 64u}) {
                SurvivalTraitBlock block(subjects, lanes);
                std::vector<std::vector<SurvivalObject>> traits;
                std::vector<SurvivalObject> trait = tables.survival_diagnostic_vect;
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    std::shuffle(trait.begin(), trait.end(), generator);
                    traits.push_back(trait);
                    block.setLane(lane, trait);
                }
                double out[64];
                for (std::uint64_t i = 0; i < tables.snp_matrix.size(); ++i) {
                    kernel.marker(block, i, out);
                    for (std::size_t lane = 0; lane < lanes; ++lane) EXPECT_EQ(out[lane], 0.0);
                    for (std::uint64_t j = 0; j < tables.snp_matrix.size(); ++j) {
                        if (j == i) continue;
                        kernel.pair(block, i, j, out);
                        for (std::size_t lane = 0; lane < lanes; ++lane) {
                            const double expected = SurvivalTestStat::computeSurvival2DTestStat(
                                traits[lane], tables.snp_matrix[i], tables.snp_matrix[j],
                                tables.dimension_vect[i], tables.dimension_vect[j], false);
                            contrasted += expected > 0.0;
                            EXPECT_TRUE(sameBits(out[lane], expected))
                                << out[lane] << " vs " << expected << ", pair " << i << ' ' << j;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(contrasted, 1000) << "most pairs should contrast some cells";
}

TEST_F(SurvivalBlockKernelTest, TiedTimesInAnyOrderGiveTheSameBits) {
    std::mt19937 generator(23);
    settings.analysisOption = AnalysisOption::TwoTests;
    makeData(90, generator);
    const std::vector<SurvivalObject>& trait = tables.survival_diagnostic_vect;
    std::vector<std::uint32_t> order;
    SurvivalTestStat::orderByTime(trait, order);
    ASSERT_TRUE(std::is_sorted(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return trait[a].time < trait[b].time;
    }));
    // The same times with every run of ties reversed.
    std::vector<std::uint32_t> reversed = order;
    for (auto run = reversed.begin(); run != reversed.end();) {
        auto end = std::find_if(run, reversed.end(),
                                [&](std::uint32_t s) { return trait[s].time != trait[*run].time; });
        std::reverse(run, end);
        run = end;
    }
    ASSERT_NE(reversed, order) << "the data must hold ties";
    for (std::uint64_t j = 1; j < tables.snp_matrix.size(); ++j) {
        const auto statistic = [&](const std::vector<std::uint32_t>& time_order) {
            return SurvivalTestStat::computeSurvival2DTestStatInTimeOrder(
                trait, time_order, tables.snp_matrix[0], tables.snp_matrix[j],
                tables.dimension_vect[0], tables.dimension_vect[j], false);
        };
        EXPECT_TRUE(sameBits(statistic(order), statistic(reversed))) << j;
        EXPECT_TRUE(sameBits(statistic(order),
                             SurvivalTestStat::computeSurvival2DTestStat(
                                 trait, tables.snp_matrix[0], tables.snp_matrix[j],
                                 tables.dimension_vect[0], tables.dimension_vect[j], false)));
    }
}

}  // namespace
}  // namespace zovek
