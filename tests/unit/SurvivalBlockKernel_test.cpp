// Differential test of the survival block kernel: every lane of every instruction-set version
// must give the bits of the straightforward statistic on that lane's own trait vector, whether
// the lanes are permutations of one table (walked together) or not (walked lane by lane).
#include "stats/engine/survival/SurvivalBlockKernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "BlockKernelTestData.hpp"
#include "ModeSettings.hpp"
#include "app/RunSettings.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace zovek {
namespace {

struct DataShape {
    std::size_t subjects;
    double missing;
    unsigned timeLevels;  // distinct times: few levels make long runs of ties
    double censored;      // probability that a subject is censored
    double pval;
};

/// The kernel of every instruction-set version.
std::vector<SurvivalBlockKernel> allKernels(const InputTables& data) {
    std::vector<SurvivalBlockKernel> kernels;
    for (InstructionSet set : supportedInstructionSets()) kernels.emplace_back(data, set);
    return kernels;
}

class SurvivalBlockKernelTest : public ::testing::TestWithParam<DataShape> {
  protected:
    void SetUp() override { settings = RunSettings{}; }
    void TearDown() override {
        settings = RunSettings{};
        tables = InputTables{};
    }

    /// The markers of the kernel test data plus one of eight codes (its pairs with the
    /// four-code marker have more cells than the lane walks hold), and survival times from
    /// `timeLevels` values, shorter for higher codes at marker 0, censored independently.
    void makeData(const DataShape& shape, std::mt19937& rng) {
        zovek_test::fillKernelTestGenotypes(data_, shape.subjects, shape.missing, rng);
        GenotypeColumn wide(shape.subjects);
        for (GenotypeCode& code : wide) code = static_cast<GenotypeCode>(rng() % 8);
        data_.snp_matrix.push_back(wide);
        data_.dimension_vect.push_back(8);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        observed_.clear();
        for (std::size_t s = 0; s < shape.subjects; ++s) {
            const int risk = std::max<int>(0, data_.snp_matrix[0][s]);
            observed_.push_back({std::floor(shape.timeLevels * unit(rng) / (1 + risk)),
                                 unit(rng) < shape.censored});
        }
    }

    /// Every ordered pair of markers on every lane, for each kernel version, against the
    /// statistic of the lane's vector; false after the first mismatch.
    bool everyPairMatches(const std::vector<SurvivalBlockKernel>& kernels,
                          const SurvivalTraitBlock& block,
                          const std::vector<std::vector<SurvivalObject>>& traits,
                          const std::string& what) const {
        const auto& snp = data_.snp_matrix;
        const auto& dim = data_.dimension_vect;
        for (std::size_t i = 0; i < snp.size(); ++i) {
            for (std::size_t j = 0; j < snp.size(); ++j) {
                if (i == j) continue;
                const bool same = zovek_test::kernelMatchesStatistic(
                    kernels, traits, what + ", pair " + std::to_string(i) + "-" + std::to_string(j),
                    [&](const std::vector<SurvivalObject>& trait) {
                        return SurvivalTestStat::computeSurvival2DTestStat(trait, snp[i], snp[j],
                                                                           dim[i], dim[j], false);
                    },
                    [&](const SurvivalBlockKernel& kernel, double* out) {
                        kernel.pair(block, i, j, out);
                    });
                if (!same) return false;
            }
        }
        return true;
    }

    /// Group sizes around the cells of the pair of markers 0 and 2: the smallest non-empty
    /// cell and the rest of the largest cell sit exactly on the limit.
    std::vector<std::uint16_t> minGroupSizes() const {
        std::vector<std::uint64_t> size(9, 0);
        std::uint64_t n = 0;
        for (std::size_t s = 0; s < observed_.size(); ++s) {
            const GenotypeCode a = data_.snp_matrix[0][s];
            const GenotypeCode b = data_.snp_matrix[2][s];
            if (a == kMissingGenotype || b == kMissingGenotype) continue;
            ++size[a * 3 + b];
            ++n;
        }
        std::uint64_t smallest = n;
        for (std::uint64_t c : size) {
            if (c > 0) smallest = std::min(smallest, c);
        }
        const std::uint64_t largest = *std::max_element(size.begin(), size.end());
        std::vector<std::uint16_t> sizes = {2, 3, static_cast<std::uint16_t>(smallest),
                                            static_cast<std::uint16_t>(n - largest),
                                            static_cast<std::uint16_t>(observed_.size())};
        for (std::uint16_t& m : sizes) m = std::max<std::uint16_t>(m, 2);
        return sizes;
    }

    InputTables data_;
    std::vector<SurvivalObject> observed_;
};

TEST_P(SurvivalBlockKernelTest, PermutedLanesHaveTheBitsOfTheStatistic) {
    const DataShape shape = GetParam();
    std::mt19937 rng(static_cast<unsigned>(shape.subjects * 131 + shape.timeLevels));
    makeData(shape, rng);
    const std::vector<SurvivalBlockKernel> kernels = allKernels(data_);
    const auto orders = zovek_test::kernelTestLaneOrders(shape.subjects, 64, rng);
    for (std::size_t lanes : {1, 3, 5, 8, 10, 13, 36, 64}) {
        SurvivalTraitBlock block(shape.subjects, lanes);
        std::vector<std::vector<SurvivalObject>> traits(lanes, observed_);
        // Lane 0 last: the runs of equal times are found again and every lane matched anew.
        for (std::size_t k = 0; k < lanes; ++k) {
            const std::size_t lane = (k + 1) % lanes;
            for (std::size_t s = 0; s < shape.subjects; ++s)
                traits[lane][s] = observed_[orders[lane][s]];
            block.setLane(lane, traits[lane]);
        }
        ASSERT_TRUE(block.sharesTimes());
        std::vector<double> markerOut(lanes, 1.0);
        kernels.back().marker(block, 0, markerOut.data());
        EXPECT_EQ(markerOut, std::vector<double>(lanes, 0.0)) << "single markers score 0";
        // An unset option is read as the two tests, as the statistic reads it.
        for (AnalysisOption analysis :
             {AnalysisOption::HVsL, AnalysisOption::TwoTests, AnalysisOption::Unset}) {
            for (std::uint16_t minGroup : minGroupSizes()) {
                settings = RunSettings{};
                hloMode(settings, GenerationOption::OneCellApproach, analysis);
                settings.pvalParam = shape.pval;
                settings.minGroupSizeParam = minGroup;
                const std::string what = "analysis " + std::to_string(static_cast<int>(analysis)) +
                                         ", min group " + std::to_string(minGroup);
                if (!everyPairMatches(kernels, block, traits, what)) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SurvivalBlockKernelTest,
    ::testing::Values(DataShape{12, 0.0, 4, 0.3, 0.3},     // tiny: few cells tested
                      DataShape{61, 0.05, 3, 0.5, 0.3},    // long runs mixing events and censoring
                      DataShape{140, 0.05, 30, 0.2, 0.1},  // short runs, missing genotypes
                      DataShape{140, 0.0, 100000, 0.1, 1.0},  // almost no ties, every cell tested
                      DataShape{30, 0.0, 5, 1.0, 0.3},        // no event at all
                      // Critical value 0 with two times: cells whose events match their
                      // expectation exactly have a statistic equal to the critical value.
                      DataShape{16, 0.0, 2, 0.25, 1.0},
                      // Many subjects at risk, few ties, a little censoring and missing data:
                      // long stretches of single-subject runs between the ties.
                      DataShape{240, 0.02, 20000, 0.08, 0.05}));

/// Lanes that are not permutations of one table: the same times with other censoring are still
/// walked together, other times lane by lane; either way each lane is its own statistic, and
/// the block notices when a lane is set to other times and back.
TEST_P(SurvivalBlockKernelTest, LanesOfOtherTablesHaveTheBitsOfTheStatistic) {
    const DataShape shape = GetParam();
    std::mt19937 rng(static_cast<unsigned>(shape.subjects * 17 + shape.timeLevels));
    makeData(shape, rng);
    const std::vector<SurvivalBlockKernel> kernels = allKernels(data_);
    settings = RunSettings{};
    hloMode(settings, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
    settings.pvalParam = shape.pval;
    settings.minGroupSizeParam = 2;

    const std::size_t lanes = 11;
    SurvivalTraitBlock block(shape.subjects, lanes);
    std::vector<std::vector<SurvivalObject>> traits(lanes, observed_);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        for (SurvivalObject& subject : traits[lane]) subject.censoring = unit(rng) < 0.4;
        block.setLane(lane, traits[lane]);
    }
    ASSERT_TRUE(block.sharesTimes());
    if (!everyPairMatches(kernels, block, traits, "censoring redrawn")) return;

    std::vector<SurvivalObject> other = observed_;
    for (SurvivalObject& subject : other) subject.time = std::floor(3.0 * unit(rng));
    const std::vector<SurvivalObject> kept = traits[6];
    traits[6] = other;
    block.setLane(6, traits[6]);
    const auto sortedTimes = [](const std::vector<SurvivalObject>& trait) {
        std::vector<double> times;
        for (const SurvivalObject& subject : trait) times.push_back(subject.time);
        std::sort(times.begin(), times.end());
        return times;
    };
    EXPECT_EQ(block.sharesTimes(), sortedTimes(other) == sortedTimes(observed_));
    if (!everyPairMatches(kernels, block, traits, "one lane of other times")) return;

    traits[6] = kept;
    block.setLane(6, traits[6]);
    ASSERT_TRUE(block.sharesTimes());
    everyPairMatches(kernels, block, traits, "the lane set back");
}

/// The share of the subjects at risk, atRisk / nt, as every version's walks compute it: the
/// bits of the division for every pair of whole numbers up to 1,024, for random ones up to
/// 2^31 − 1, and at the powers of two and the largest count.
TEST(SurvivalShareAtRisk, EveryVersionGivesTheBitsOfTheDivision) {
    std::vector<double> atRisk;
    std::vector<double> nt;
    for (std::uint32_t n = 1; n <= 1024; ++n) {
        for (std::uint32_t a = 0; a <= n; ++a) {
            atRisk.push_back(a);
            nt.push_back(n);
        }
    }
    std::mt19937_64 rng(31);
    constexpr std::uint64_t kLargest = (std::uint64_t{1} << 31) - 1;
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t n = 1 + rng() % kLargest;
        nt.push_back(static_cast<double>(n));
        atRisk.push_back(
            static_cast<double>(i % 2 == 0 ? rng() % (n + 1) : n - rng() % 3 % (n + 1)));
    }
    for (int e = 0; e < 31; ++e) {
        const std::uint64_t n = std::uint64_t{1} << e;
        for (std::uint64_t a : {std::uint64_t{0}, std::uint64_t{1}, n / 3, n - 1, n}) {
            nt.push_back(static_cast<double>(n));
            atRisk.push_back(static_cast<double>(std::min(a, n)));
        }
    }
    nt.push_back(static_cast<double>(kLargest));
    atRisk.push_back(static_cast<double>(kLargest - 1));

    for (InstructionSet set : supportedInstructionSets()) {
        std::vector<double> out(nt.size());
        survivalSharesAtRisk(set, atRisk.data(), nt.data(), nt.size(), out.data());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < nt.size(); ++i) {
            if (zovek_test::sameBits(out[i], atRisk[i] / nt[i])) continue;
            if (++wrong <= 3) {
                ADD_FAILURE() << instructionSetName(set) << ": " << atRisk[i] << " / " << nt[i];
            }
        }
        EXPECT_EQ(wrong, 0u) << instructionSetName(set);
    }
}

TEST(SurvivalTimeOrder, TiedTimesInAnyOrderGiveTheSameBits) {
    settings = RunSettings{};
    hloMode(settings, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
    settings.pvalParam = 0.3;
    settings.minGroupSizeParam = 3;
    std::mt19937 rng(23);
    InputTables data;
    zovek_test::fillKernelTestGenotypes(data, 90, 0.05, rng);
    std::vector<SurvivalObject> trait;
    for (std::size_t s = 0; s < 90; ++s)
        trait.push_back({static_cast<double>(rng() % 9), rng() % 3 == 0});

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
    for (std::uint64_t j = 1; j < 4; ++j) {
        const auto statistic = [&](const std::vector<std::uint32_t>& time_order) {
            return SurvivalTestStat::computeSurvival2DTestStatInTimeOrder(
                trait, time_order, data.snp_matrix[0], data.snp_matrix[j], data.dimension_vect[0],
                data.dimension_vect[j], false);
        };
        EXPECT_TRUE(zovek_test::sameBits(statistic(order), statistic(reversed))) << j;
    }
    settings = RunSettings{};
}

}  // namespace
}  // namespace zovek
