// Differential test of the multi-trait block kernel: on random data sets, every lane of every
// instruction-set version must give the bits of the straightforward statistic on that lane's
// trait matrix, for both final contrasts, on markers and pairs.
#include "stats/engine/multi/MultiBlockKernel.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BlockKernelTestData.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "stats/MultiTestStat.hpp"

namespace zovek {
namespace {

// Draws one random data set per DataShape, packs reordered copies of its traits into the lanes of
// a MultiTraitBlock, and compares the kernels' results on that block with MultiTestStat run on
// each lane as a separate matrix. The genotypes stay fixed, so kernels built once from them serve
// every block size and both contrasts. Contrast, cut-off and minimum cell size travel through the
// global settings, which must be set before either side is called. A second, small test pins the
// layout of the block and the lanes it refuses.
enum class Values {
    Normal,     // correlated normal traits
    Ties,       // values from {0, 1, 2}: equal means, singular scatter matrices
    TwinTraits  // the last trait repeats the first: every pooled matrix singular
};

struct DataShape {
    std::size_t subjects;
    double missing;
    std::size_t traits;
    Values values;
    double pval;
};

// The settings are global, so they return to their defaults on both sides of a test; a contrast or
// cut-off left behind would reach the next test in the same process.
class MultiBlockKernelTest : public ::testing::TestWithParam<DataShape> {
  protected:
    void SetUp() override { settings = RunSettings{}; }
    void TearDown() override { settings = RunSettings{}; }
};

MultiTraitMatrix observedTraits(const DataShape& shape, std::mt19937& rng) {
    std::normal_distribution<double> normal(0.0, 1.0);
    MultiTraitMatrix traits(shape.traits);
    std::vector<double> row(shape.traits);
    for (std::size_t s = 0; s < shape.subjects; ++s) {
        const double shared = normal(rng);
        for (std::size_t t = 0; t < shape.traits; ++t) {
            // A normal trait t has mean 10·t, variance 2 and covariance 1 with the other traits,
            // since shared is added to all of them: a correlation of 0.5. Without it the
            // off-diagonal scatter would be close to 0 and hardly tested.
            row[t] = shape.values == Values::Ties ? static_cast<double>(rng() % 3)
                                                  : 10.0 * t + shared + normal(rng);
        }
        if (shape.values == Values::TwinTraits) row.back() = row.front();
        traits.appendRow(row);
    }
    return traits;
}

TEST_P(MultiBlockKernelTest, EveryLaneHasTheBitsOfTheStatistic) {
    const DataShape shape = GetParam();
    // The seed depends on the shape alone (9 subjects with 2 traits give 942563), so a failure
    // repeats. Genotypes, traits and lane orders draw from this one generator in turn; an extra
    // draw in between changes all the data after it.
    std::mt19937 rng(static_cast<unsigned>(shape.subjects * 104729 + shape.traits));
    InputTables data;
    zovek_test::fillKernelTestGenotypes(data, shape.subjects, shape.missing, rng);
    const MultiTraitMatrix observed = observedTraits(shape, rng);

    std::vector<MultiBlockKernel> kernels;
    for (InstructionSet set : supportedInstructionSets()) kernels.emplace_back(data, set);
    const std::size_t markers = zovek_test::kKernelTestMarkerCodes.size();
    for (std::size_t i = 0; i < markers; ++i) {
        ASSERT_TRUE(kernels[0].coversMarker(i)) << "marker " << i;
        ASSERT_TRUE(kernels[0].coversPair(0, i)) << "marker " << i;
    }

    // All 64 orders are drawn before the block sizes are walked, so lane 5 holds the same trait
    // matrix in the block of 6 as in the block of 64.
    const auto orders = zovek_test::kernelTestLaneOrders(shape.subjects, 64, rng);
    for (std::size_t lanes : {std::size_t{1}, std::size_t{6}, std::size_t{64}}) {
        MultiTraitBlock block(shape.subjects, lanes);
        std::vector<MultiTraitMatrix> traits(lanes, MultiTraitMatrix(shape.traits));
        std::vector<double> row(shape.traits);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            for (std::size_t s = 0; s < shape.subjects; ++s) {
                for (std::size_t t = 0; t < shape.traits; ++t) {
                    // Subject s of the lane takes the traits of observed subject orders[lane][s]:
                    // if that is 7 for s = 0, row 0 is observed row 7. Whole rows move, which
                    // keeps the correlation between traits and changes only which genotypes they
                    // meet.
                    row[t] = observed.value(orders[lane][s], t);
                }
                traits[lane].appendRow(row);
            }
            block.setLane(lane, traits[lane]);
        }

        const auto check = [&](const std::string& what, auto statistic, auto run) {
            return zovek_test::kernelMatchesStatistic(kernels, traits, what, statistic, run);
        };

        for (AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
            // The kernels and the block already exist here, so they have to give the right values
            // under either contrast without being rebuilt.
            settings = RunSettings{};
            settings.mainModeOption = MainModeOption::HloMode;
            settings.generationOption = GenerationOption::OneCellApproach;
            settings.analysisOption = analysis;
            settings.minGroupSizeParam = 3;
            settings.pvalParam = shape.pval;
            settings.traitAmount = static_cast<std::uint16_t>(shape.traits);
            const std::string name = analysis == AnalysisOption::HVsL ? "H-VS-L" : "two-tests";
            const auto& snp = data.snp_matrix;
            const auto& dim = data.dimension_vect;
            for (std::size_t i = 0; i < markers; ++i) {
                if (!check(
                        name + ", marker " + std::to_string(i),
                        [&](const MultiTraitMatrix& m) {
                            return MultiTestStat::computeMulti1DTestStat(m, snp[i], dim[i], false);
                        },
                        [&](const MultiBlockKernel& kernel, double* result) {
                            kernel.marker(block, i, result);
                        })) {
                    // The first mismatch ends the test for this data set; the remaining markers,
                    // pairs and lane counts are not tried.
                    return;
                }
                for (std::size_t j = i + 1; j < markers; ++j) {
                    if (!check(
                            name + ", pair " + std::to_string(i) + "-" + std::to_string(j),
                            [&](const MultiTraitMatrix& m) {
                                return MultiTestStat::computeMulti2DTestStat(m, snp[i], snp[j],
                                                                             dim[i], dim[j], false);
                            },
                            [&](const MultiBlockKernel& kernel, double* result) {
                                kernel.pair(block, i, j, result);
                            })) {
                        return;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DataSets, MultiBlockKernelTest,
                         ::testing::Values(DataShape{9, 0.0, 2, Values::Normal, 0.1},
                                           DataShape{64, 0.1, 2, Values::Normal, 0.3},
                                           DataShape{150, 0.05, 3, Values::Normal, 0.5},
                                           DataShape{97, 0.2, 3, Values::Ties, 0.3},
                                           DataShape{70, 0.0, 3, Values::TwinTraits, 0.3},
                                           DataShape{40, 0.1, 4, Values::Normal, 0.3}),
                         [](const ::testing::TestParamInfo<DataShape>& info) {
                             // GoogleTest needs these names unique and made of letters, digits and
                             // underscores, hence the missing share as a whole percentage: the
                             // fourth set becomes 97subjects_3traits_20pctMissing_ties.
                             const DataShape& d = info.param;
                             const char* values = d.values == Values::Normal ? ""
                                                  : d.values == Values::Ties ? "_ties"
                                                                             : "_twinTraits";
                             return std::to_string(d.subjects) + "subjects_" +
                                    std::to_string(d.traits) + "traits_" +
                                    std::to_string(static_cast<int>(d.missing * 100)) +
                                    "pctMissing" + values;
                         });

TEST(MultiTraitBlock, TheFirstLaneFixesTheTraitAmount) {
    MultiTraitBlock block(2, 3);
    EXPECT_EQ(block.traitAmount(), 0u);
    MultiTraitMatrix twoTraits(2);
    twoTraits.appendRow({1.0, 2.0});
    twoTraits.appendRow({3.0, 4.0});
    block.setLane(2, twoTraits);
    EXPECT_EQ(block.traitAmount(), 2u);
    // Rows run over the subjects and, within a subject, over its traits; lanes are the columns.
    // Subject 1 · 2 traits + trait 1 = row 3, column 2.
    EXPECT_EQ(block.rows().at(3, 2), 4.0);  // subject 1, trait 1
    EXPECT_THROW(block.setLane(3, twoTraits), ZovekError);
    MultiTraitMatrix threeTraits(3);
    threeTraits.appendRow({1.0, 2.0, 3.0});
    threeTraits.appendRow({1.0, 2.0, 3.0});
    // The subject count is right, so the third trait is the only reason to refuse; the case after
    // it has the right traits and one subject too few.
    EXPECT_THROW(block.setLane(0, threeTraits), ZovekError);
    MultiTraitMatrix oneSubject(2);
    oneSubject.appendRow({1.0, 2.0});
    EXPECT_THROW(block.setLane(0, oneSubject), ZovekError);
}

}  // namespace
}  // namespace zovek
