// Differential test of the continuous block kernel: on random data sets, every lane of every
// instruction-set version must give the bits of the straightforward statistic on that lane's
// trait vector, for every variant of the run settings, markers and pairs, adjusted or not.
#include "stats/engine/continuous/ContinuousBlockKernel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BlockKernelTestData.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "ModeSettings.hpp"
#include "app/ZovekError.hpp"
#include "stats/ContinuousLabelling.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/GroupObject.hpp"

namespace zovek {
namespace {

struct Variant {
    const char* name;
    std::function<void(RunSettings&)> apply;
    bool markers;   // evaluated on single markers
    bool pairs;     // evaluated on pairs
    bool adjusted;  // pairs with main-effect adjustment
};

const std::vector<Variant>& variants() {
    using G = GenerationOption;
    using A = AnalysisOption;
    using H = HypothesisOption;
    using T = TestTypeOption;
    static const std::vector<Variant> all = {
        {"one-cell H-VS-L", [](RunSettings& s) { hloMode(s, G::OneCellApproach, A::HVsL); }, true,
         true, false},
        // An unset option is read as H against L, as the statistic reads it.
        {"one-cell analysis unset",
         [](RunSettings& s) { hloMode(s, G::OneCellApproach, A::Unset); }, true, true, false},
        {"one-cell two-tests unequal variance",
         [](RunSettings& s) {
             hloMode(s, G::OneCellApproach, A::TwoTests);
             s.unequalVarParam = true;
         },
         true, true, false},
        // The lane-vectorised one-cell path: pooled and Welch t, both contrasts, group sizes
        // that let empty and single-subject cells be labelled.
        {"one-cell two-tests min group 1",
         [](RunSettings& s) {
             hloMode(s, G::OneCellApproach, A::TwoTests);
             s.minGroupSizeParam = 1;
         },
         true, true, false},
        {"one-cell H-VS-L unequal variance min group 0",
         [](RunSettings& s) {
             hloMode(s, G::OneCellApproach, A::HVsL);
             s.unequalVarParam = true;
             s.minGroupSizeParam = 0;
         },
         true, true, false},
        {"one-cell two-tests min group 0",
         [](RunSettings& s) {
             hloMode(s, G::OneCellApproach, A::TwoTests);
             s.minGroupSizeParam = 0;
         },
         true, true, false},
        {"one-cell two-tests unequal variance min group 2",
         [](RunSettings& s) {
             hloMode(s, G::OneCellApproach, A::TwoTests);
             s.unequalVarParam = true;
             s.minGroupSizeParam = 2;
         },
         true, true, false},
        {"ranking H-VS-L", [](RunSettings& s) { hloMode(s, G::HloRanking, A::HVsL); }, true, true,
         false},
        {"ranking two-tests target 0.5",
         [](RunSettings& s) {
             hloMode(s, G::HloRanking, A::TwoTests);
             s.targetParam = 0.5;
             s.unequalVarParam = true;
         },
         true, true, false},
        {"association F", [](RunSettings& s) { traditional(s, H::Association, T::FTest); }, true,
         true, false},
        {"association Wald", [](RunSettings& s) { traditional(s, H::Association, T::Wald); }, true,
         true, false},
        {"epistasis F", [](RunSettings& s) { traditional(s, H::Epistasis, T::FTest); }, false, true,
         false},
        {"epistasis Wald", [](RunSettings& s) { traditional(s, H::Epistasis, T::Wald); }, false,
         true, false},
        {"additive", [](RunSettings& s) { traditional(s, H::Additive, T::Unset); }, true, false,
         false},
        {"adjusted co-dominant",
         [](RunSettings& s) {
             hloMode(s, G::OneCellApproach, A::TwoTests);
             s.adjustOption = AdjustOption::CoDominant;
         },
         false, false, true},
        {"adjusted additive",
         [](RunSettings& s) {
             hloMode(s, G::OneCellApproach, A::TwoTests);
             s.adjustOption = AdjustOption::Additive;
         },
         false, false, true},
    };
    return all;
}

struct DataShape {
    std::size_t subjects;
    double missing;
    bool ties;  // values from {0, 1, 2}: equal values, zero variances and zero denominators
    double pval;
    double scale = 1.0;  // 1e154 and above: squared deviations overflow to infinity
};

/// `pairAbove` against the statistic: on floors below, at and just above every lane's value, at
/// 0 and at −∞, each lane must get the statistic's bits wherever it exceeds the floor and a
/// value not above the floor elsewhere. Reports the first lane that does not and returns false.
bool pairAboveHolds(const std::vector<ContinuousBlockKernel>& kernels,
                    const ContinuousTraitBlock& block, std::size_t i, std::size_t j,
                    const std::vector<double>& expected, const std::string& what) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::size_t lanes = expected.size();
    std::vector<std::vector<double>> floorSets;
    for (const auto& pick : std::vector<std::function<double(std::size_t)>>{
             [&](std::size_t) { return -inf; }, [&](std::size_t) { return 0.0; },
             [&](std::size_t l) { return expected[l]; },
             [&](std::size_t l) { return std::nextafter(expected[l], -inf); },
             [&](std::size_t l) { return std::nextafter(expected[l], inf); },
             // Lanes alternately just below and just above their values.
             [&](std::size_t l) { return std::nextafter(expected[l], l % 2 == 0 ? -inf : inf); },
         }) {
        std::vector<double> floor(lanes);
        for (std::size_t l = 0; l < lanes; ++l) floor[l] = pick(l);
        floorSets.push_back(floor);
    }
    std::vector<double> out(lanes);
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        for (std::size_t f = 0; f < floorSets.size(); ++f) {
            const std::vector<double>& floor = floorSets[f];
            kernels[k].pairAbove(block, i, j, floor.data(), out.data());
            for (std::size_t l = 0; l < lanes; ++l) {
                const bool above = expected[l] > floor[l];
                if (above ? zovek_test::sameBits(out[l], expected[l]) : !(out[l] > floor[l])) {
                    continue;
                }
                ADD_FAILURE() << what << ", " << instructionSetName(supportedInstructionSets()[k])
                              << ", floors " << f << ", lane " << l << ": " << out[l]
                              << " for the statistic " << expected[l] << " over the floor "
                              << floor[l];
                return false;
            }
        }
    }
    return true;
}

class ContinuousBlockKernelTest : public ::testing::TestWithParam<DataShape> {
  protected:
    void SetUp() override { settings = RunSettings{}; }
    void TearDown() override { settings = RunSettings{}; }
};

TEST_P(ContinuousBlockKernelTest, EveryLaneHasTheBitsOfTheStatistic) {
    const DataShape shape = GetParam();
    std::mt19937 rng(static_cast<unsigned>(shape.subjects * 7919 + shape.missing * 1000));
    InputTables data;
    zovek_test::fillKernelTestGenotypes(data, shape.subjects, shape.missing, rng);
    std::normal_distribution<double> normal(5.0, 2.0);
    std::vector<double> observed(shape.subjects);
    for (double& value : observed) {
        value = shape.scale * (shape.ties ? static_cast<double>(rng() % 3) : normal(rng));
    }

    std::vector<ContinuousBlockKernel> kernels;
    for (InstructionSet set : supportedInstructionSets()) kernels.emplace_back(data, set);
    const std::size_t markers = zovek_test::kKernelTestMarkerCodes.size();
    for (std::size_t i = 0; i < markers; ++i) {
        ASSERT_TRUE(kernels[0].coversMarker(i)) << "marker " << i;
        ASSERT_TRUE(kernels[0].coversPair(0, i)) << "marker " << i;
    }

    const auto orders = zovek_test::kernelTestLaneOrders(shape.subjects, 64, rng);
    for (std::size_t lanes :
         {std::size_t{1}, std::size_t{7}, std::size_t{20}, std::size_t{40}, std::size_t{64}}) {
        ContinuousTraitBlock block(shape.subjects, lanes);
        std::vector<std::vector<double>> traits(lanes, std::vector<double>(shape.subjects));
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            for (std::size_t s = 0; s < shape.subjects; ++s)
                traits[lane][s] = observed[orders[lane][s]];
            block.setLane(lane, traits[lane]);
        }

        const auto check = [&](const std::string& what, auto statistic, auto run) {
            return zovek_test::kernelMatchesStatistic(kernels, traits, what, statistic, run);
        };

        for (const Variant& variant : variants()) {
            settings = RunSettings{};
            settings.minGroupSizeParam = 3;
            settings.pvalParam = shape.pval;
            variant.apply(settings);
            const std::string name = std::string(variant.name);
            const auto& snp = data.snp_matrix;
            const auto& dim = data.dimension_vect;
            for (std::size_t i = 0; i < markers; ++i) {
                if (variant.markers) {
                    if (!check(
                            name + ", marker " + std::to_string(i),
                            [&](const std::vector<double>& trait) {
                                return ContinuousTestStat::computeContinuous1DTestStat(
                                    trait, snp[i], dim[i], false);
                            },
                            [&](const ContinuousBlockKernel& kernel, double* result) {
                                kernel.marker(block, i, result);
                            })) {
                        return;
                    }
                }
                for (std::size_t j = i + 1; j < markers; ++j) {
                    const std::string pair =
                        name + ", pair " + std::to_string(i) + "-" + std::to_string(j);
                    if (variant.pairs) {
                        if (!check(
                                pair,
                                [&](const std::vector<double>& trait) {
                                    return ContinuousTestStat::computeContinuous2DTestStat(
                                        trait, snp[i], snp[j], dim[i], dim[j], false);
                                },
                                [&](const ContinuousBlockKernel& kernel, double* result) {
                                    kernel.pair(block, i, j, result);
                                })) {
                            return;
                        }
                        // Other settings take `pair` itself; a single lane, a partial vector
                        // and a partial block cover the lane layouts.
                        if (settings.generationOption != GenerationOption::OneCellApproach ||
                            (lanes != 1 && lanes != 7 && lanes != 40)) {
                            continue;
                        }
                        std::vector<double> expected(lanes);
                        for (std::size_t lane = 0; lane < lanes; ++lane) {
                            expected[lane] = ContinuousTestStat::computeContinuous2DTestStat(
                                traits[lane], snp[i], snp[j], dim[i], dim[j], false);
                        }
                        if (!pairAboveHolds(kernels, block, i, j, expected, pair)) return;
                    }
                    if (!variant.adjusted) continue;
                    for (const auto& [first, second] :
                         {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
                        if (!check(
                                pair + (first ? " adjusting first" : "") +
                                    (second ? " adjusting second" : ""),
                                [&, first = first,
                                 second = second](const std::vector<double>& trait) {
                                    return ContinuousTestStat::computeContinuous2DAdjust(
                                        trait, snp[i], snp[j], dim[i], dim[j], first, second,
                                        false);
                                },
                                [&, first = first, second = second](
                                    const ContinuousBlockKernel& kernel, double* result) {
                                    kernel.adjustedPair(block, i, j, first, second, result);
                                })) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DataSets, ContinuousBlockKernelTest,
                         ::testing::Values(DataShape{7, 0.0, false, 0.1},
                                           DataShape{64, 0.1, false, 0.3},
                                           DataShape{131, 0.05, true, 0.3},
                                           DataShape{200, 0.0, false, 0.5},
                                           DataShape{77, 0.3, true, 0.1},
                                           DataShape{10, 0.0, true, 0.5},
                                           DataShape{12, 0.1, true, 0.5},
                                           DataShape{20, 0.0, true, 0.5},
                                           DataShape{20, 0.0, true, 0.5, 2.5e153},
                                           DataShape{40, 0.0, true, 0.3, 1e300}),
                         [](const ::testing::TestParamInfo<DataShape>& info) {
                             const DataShape& d = info.param;
                             return std::to_string(d.subjects) + "subjects_" +
                                    std::to_string(static_cast<int>(d.missing * 100)) +
                                    "pctMissing" + (d.ties ? "_ties" : "") +
                                    (d.scale > 1.0 ? "_huge" : "");
                         });

/// The labels of the cells of pair `i`, `j` on `trait`.
std::string oneCellLabels(const InputTables& data, const std::vector<double>& trait,
                          std::size_t i, std::size_t j) {
    GroupObject cells[kMaxBlockCells];
    const std::uint16_t dim1 = data.dimension_vect[i];
    const std::uint16_t dim2 = data.dimension_vect[j];
    formGroupObjects2D(trait, data.snp_matrix[i], data.snp_matrix[j], dim1, dim2, cells);
    std::string labels(static_cast<std::size_t>(dim1) * dim2, ' ');
    labelContinuousOneCell(cells, labels.size(), labels.data());
    return labels;
}

/// Values of subject `who` at which a label of the pair flips, as adjacent doubles: at `below` the
/// labels differ from those at `above`, so some cell's squared t lies within an ulp or so of
/// the critical value on one side or the other.
struct Flip {
    double below, above;
};
std::vector<Flip> labelFlips(const InputTables& data, std::vector<double> trait, std::size_t who,
                             std::size_t i, std::size_t j, double from, double to, double step) {
    const auto labelsAt = [&](double value) {
        trait[who] = value;
        return oneCellLabels(data, trait, i, j);
    };
    std::vector<Flip> flips;
    for (double x = from; x + step <= to; x += step) {
        double low = x;
        double high = x + step;
        const std::string lowLabels = labelsAt(low);
        if (labelsAt(high) == lowLabels) continue;
        while (std::nextafter(low, high) != high) {
            const double middle = low + (high - low) / 2;
            (labelsAt(middle) == lowLabels ? low : high) = middle;
        }
        flips.push_back({low, high});
    }
    return flips;
}

// Adversarial lanes: one subject's value a few ulps either side of every point where a cell's
// label flips (a squared t on the critical value), on a trait near 0 and on one offset by 1e6
// (where one-pass sums cancel), under both contrasts; every version, every floor.
TEST(ContinuousBlockKernelBoundaries, LanesOnTheCriticalValuesKeepTheirBits) {
    settings = RunSettings{};
    std::mt19937 rng(77);
    InputTables data;
    const std::size_t subjects = 48;
    zovek_test::fillKernelTestGenotypes(data, subjects, 0.05, rng);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> base(subjects);
    for (double& value : base) value = normal(rng);
    std::vector<ContinuousBlockKernel> kernels;
    for (InstructionSet set : supportedInstructionSets()) kernels.emplace_back(data, set);
    const std::size_t i = 0;
    const std::size_t j = 2;
    std::size_t who = 0;
    while (data.snp_matrix[i][who] == kMissingGenotype ||
           data.snp_matrix[j][who] == kMissingGenotype) {
        ++who;
    }
    std::size_t flipsSeen = 0;
    for (const double offset : {0.0, 1e6}) {
        for (const AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
            settings = RunSettings{};
            hloMode(settings, GenerationOption::OneCellApproach, analysis);
            settings.minGroupSizeParam = 3;
            settings.pvalParam = 0.3;
            std::vector<double> trait = base;
            for (double& value : trait) value += offset;
            std::vector<std::vector<double>> traits;
            for (const Flip& flip :
                 labelFlips(data, trait, who, i, j, offset - 8.0, offset + 8.0, 0.25)) {
                ++flipsSeen;
                double value = flip.below;
                for (int k = 0; k < 2; ++k) value = std::nextafter(value, -1e300);
                for (int k = 0; k < 6; ++k, value = std::nextafter(value, 1e300)) {
                    trait[who] = value;
                    traits.push_back(trait);
                }
            }
            ASSERT_FALSE(traits.empty());
            traits.resize(std::min<std::size_t>(traits.size(), 64));
            ContinuousTraitBlock block(subjects, traits.size());
            std::vector<double> expected(traits.size());
            for (std::size_t lane = 0; lane < traits.size(); ++lane) {
                block.setLane(lane, traits[lane]);
                expected[lane] = ContinuousTestStat::computeContinuous2DTestStat(
                    traits[lane], data.snp_matrix[i], data.snp_matrix[j], data.dimension_vect[i],
                    data.dimension_vect[j], false);
            }
            const std::string what = "offset " + std::to_string(offset) + ", analysis " +
                                     std::to_string(static_cast<int>(analysis));
            ASSERT_TRUE(zovek_test::kernelMatchesStatistic(
                kernels, traits, what,
                [&](const std::vector<double>& t) {
                    return ContinuousTestStat::computeContinuous2DTestStat(
                        t, data.snp_matrix[i], data.snp_matrix[j], data.dimension_vect[i],
                        data.dimension_vect[j], false);
                },
                [&](const ContinuousBlockKernel& kernel, double* out) {
                    kernel.pair(block, i, j, out);
                }));
            ASSERT_TRUE(pairAboveHolds(kernels, block, i, j, expected, what));
        }
    }
    // The fixture is only adversarial if labels do flip in the range searched.
    EXPECT_GE(flipsSeen, 8u);
    settings = RunSettings{};
}

TEST(ContinuousTraitBlock, RefusesLaneCountsAndVectorsThatDoNotFit) {
    EXPECT_THROW(ContinuousTraitBlock(10, 0), ZovekError);
    EXPECT_THROW(ContinuousTraitBlock(10, 65), ZovekError);
    ContinuousTraitBlock block(10, 3);
    EXPECT_THROW(block.setLane(3, std::vector<double>(10)), ZovekError);
    EXPECT_THROW(block.setLane(0, std::vector<double>(9)), ZovekError);
}

}  // namespace
}  // namespace zovek
