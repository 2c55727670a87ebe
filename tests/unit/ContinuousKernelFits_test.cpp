// The continuous block kernel's traditional tests and adjusted statistic on tables built to
// reach the corners of their fits: identical or nested markers (aliased main effects dropped
// from the design), a code present only where the other marker is missing (a removed row), a
// missing middle code (additive coding renumbers the rows), single-subject and empty cells, and
// a trait without within-cell variation on the observed lane only. Every lane of every
// instruction-set version must give the bits of the statistic on that lane's trait vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BlockKernelTestData.hpp"
#include "ModeSettings.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/engine/continuous/ContinuousBlockKernel.hpp"

namespace zovek {
namespace {

// The second marker's code from the first one's and the subject.
using Companion = std::function<GenotypeCode(GenotypeCode first, std::size_t subject)>;

// Recipe for one two-marker table. The test draws the first marker and the trait, and companion
// derives the second marker's code from the first one's code and the subject's index.
struct Fixture {
    const char* name;
    std::size_t subjects;
    Companion companion;
    // A drawn code 1 is turned into 2, so the column still counts three codes while the middle one
    // is empty.
    bool firstSkipsCodeOne;  // the first marker never takes code 1
    bool traitFollowsFirst;  // the observed trait is the first marker's code: no within-cell
                             // variation
};

const GenotypeCode kMissing = kMissingGenotype;

// The list is a function-local static, built on the first call, so it is ready whenever the test
// registration at the end asks for it, whatever the initialization order.
const std::vector<Fixture>& fixtures() {
    // Identical and mirrored markers fill only three cells: mirroring maps 0, 1, 2 to 2, 1, 0, so
    // the second marker's indicators span the same columns as the first one's. With nine subjects,
    // s / 3 gives the second codes 0,0,0,1,1,1,2,2,2, leaving cells of very few subjects.
    static const std::vector<Fixture> all = {
        {"identical markers", 60, [](GenotypeCode g, std::size_t) { return g; }, false, false},
        {"mirrored markers", 40,
         [](GenotypeCode g, std::size_t) { return static_cast<GenotypeCode>(2 - g); }, false,
         false},
        {"nested markers", 50,
         [](GenotypeCode g, std::size_t s) {
             // The second code is 0 exactly when the first is 0; otherwise even subjects get 1 and
             // odd ones 2. The indicators of codes 1 and 2 therefore have the same sum at both
             // markers, which makes one main-effect column redundant.
             return g == 0 ? GenotypeCode{0} : static_cast<GenotypeCode>(1 + s % 2);
         },
         false, false},
        {"code only with the other missing", 45,
         [](GenotypeCode g, std::size_t s) {
             // Code 2 of the first marker never meets a known second code. Its row of the pair
             // table is empty, although the marker taken alone still has subjects with that code.
             return g == 2 ? kMissing : static_cast<GenotypeCode>(s % 3);
         },
         false, false},
        {"first marker without code 1", 40,
         [](GenotypeCode, std::size_t s) { return static_cast<GenotypeCode>(s % 3); }, true, false},
        {"single-subject cells", 9,
         [](GenotypeCode, std::size_t s) { return static_cast<GenotypeCode>(s / 3); }, false,
         false},
        {"few subjects", 4,
         [](GenotypeCode, std::size_t s) { return static_cast<GenotypeCode>(s % 2); }, false,
         false},
        {"no within-cell variation", 60, [](GenotypeCode g, std::size_t) { return g; }, false,
         true},
        {"independent markers, no variation on the observed lane", 90,
         [](GenotypeCode, std::size_t s) { return static_cast<GenotypeCode>((s / 3) % 3); }, false,
         true},
    };
    return all;
}

// One choice of settings, with two flags that say which kernel calls are compared under it. apply
// runs on freshly reset settings.
struct Variant {
    const char* name;
    std::function<void(RunSettings&)> apply;
    bool markers;
    // True compares adjustedPair for three choices of adjusted markers; false compares the plain
    // pair call instead.
    bool adjusted;
};

const std::vector<Variant>& variants() {
    using H = HypothesisOption;
    using T = TestTypeOption;
    // Makes a settings function for one adjustment and one minimum group size. The inner lambda
    // captures both by value, because it is stored in the static list and runs long after this
    // call has returned.
    const auto adjust = [](AdjustOption option, unsigned minGroup) {
        return [option, minGroup](RunSettings& s) {
            // The mode comes first, so the adjustment and group size written after it stand
            // whatever hloMode sets.
            hloMode(s, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
            s.adjustOption = option;
            s.minGroupSizeParam = minGroup;
        };
    };
    // Association is compared on markers and on the pair, epistasis on the pair only, additive on
    // markers only, and the adjusted variants on adjusted pairs only.
    static const std::vector<Variant> all = {
        {"association F", [](RunSettings& s) { traditional(s, H::Association, T::FTest); }, true,
         false},
        {"association Wald", [](RunSettings& s) { traditional(s, H::Association, T::Wald); }, true,
         false},
        {"epistasis F", [](RunSettings& s) { traditional(s, H::Epistasis, T::FTest); }, false,
         false},
        {"epistasis Wald", [](RunSettings& s) { traditional(s, H::Epistasis, T::Wald); }, false,
         false},
        {"additive", [](RunSettings& s) { traditional(s, H::Additive, T::Unset); }, true, false},
        {"adjusted co-dominant", adjust(AdjustOption::CoDominant, 1), false, true},
        {"adjusted co-dominant min group 0", adjust(AdjustOption::CoDominant, 0), false, true},
        {"adjusted additive", adjust(AdjustOption::Additive, 1), false, true},
        {"adjusted additive min group 5", adjust(AdjustOption::Additive, 5), false, true},
    };
    return all;
}

// The statistics and kernels read the global settings, so they are reset on both sides of each
// test to keep one fixture's last variant from reaching another test.
class ContinuousKernelFits : public ::testing::TestWithParam<Fixture> {
  protected:
    void SetUp() override { settings = RunSettings{}; }
    void TearDown() override { settings = RunSettings{}; }
};

// Builds the two-marker table, one kernel per supported instruction set and trait blocks of three
// widths, then compares the kernels with the scalar statistic under each variant. A failed ASSERT
// ends the run for this fixture only.
TEST_P(ContinuousKernelFits, EveryLaneHasTheBitsOfTheStatistic) {
    const Fixture& fixture = GetParam();
    // The seed depends on the subject count alone, for example 40 * 131 = 5240, so a failing
    // fixture can be repeated.
    std::mt19937 rng(static_cast<unsigned>(fixture.subjects * 131));
    InputTables data;
    GenotypeColumn first(fixture.subjects);
    GenotypeColumn second(fixture.subjects);
    std::vector<double> observed(fixture.subjects);
    std::normal_distribution<double> normal(1.0, 3.0);
    for (std::size_t s = 0; s < fixture.subjects; ++s) {
        first[s] = static_cast<GenotypeCode>(rng() % 3);
        // The replacement must come before the companion call and the trait, since both are
        // derived from the final first code.
        if (fixture.firstSkipsCodeOne && first[s] == 1) first[s] = 2;
        second[s] = fixture.companion(first[s], s);
        observed[s] = fixture.traitFollowsFirst ? static_cast<double>(first[s]) : normal(rng);
    }
    for (const GenotypeColumn* column : {&first, &second}) {
        // The dimension is the highest code plus one, so codes 0 and 2 give 3 although 1 is
        // absent. Missing codes are negative and skipped, and a column with no known code keeps
        // dimension 1.
        std::uint16_t dim = 1;
        for (GenotypeCode g : *column) {
            if (g >= 0) dim = std::max<std::uint16_t>(dim, static_cast<std::uint16_t>(g + 1));
        }
        // The name uses the matrix size before the column is added, which gives m0 and m1.
        data.snp_names.push_back("m" + std::to_string(data.snp_matrix.size()));
        data.snp_matrix.push_back(*column);
        data.dimension_vect.push_back(dim);
    }

    std::vector<ContinuousBlockKernel> kernels;
    for (InstructionSet set : supportedInstructionSets()) kernels.emplace_back(data, set);
    // Stops here if the pair is not covered, before any pair call is made on it.
    ASSERT_TRUE(kernels[0].coversPair(0, 1));
    // One subject order for each of 64 lanes. The narrower blocks use the first orders of the same
    // list, so a given lane holds the same trait at every width.
    const auto orders = zovek_test::kernelTestLaneOrders(fixture.subjects, 64, rng);
    const auto& snp = data.snp_matrix;
    const auto& dim = data.dimension_vect;
    // One lane, a full 64, and 5, which is no multiple of 2, 4 or 8 and so cannot be split evenly
    // into vectors of that many doubles.
    for (std::size_t lanes : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
        ContinuousTraitBlock block(fixture.subjects, lanes);
        // The lane traits are kept beside the block because the scalar statistic needs each one as
        // a plain vector. Only the trait is reordered; the genotypes stay in place.
        std::vector<std::vector<double>> traits(lanes, std::vector<double>(fixture.subjects));
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            for (std::size_t s = 0; s < fixture.subjects; ++s)
                traits[lane][s] = observed[orders[lane][s]];
            block.setLane(lane, traits[lane]);
        }
        for (const Variant& variant : variants()) {
            // Starting from defaults keeps options of the previous variant, such as the
            // adjustment, out of this one.
            settings = RunSettings{};
            settings.pvalParam = 0.3;
            variant.apply(settings);
            const std::string name = std::string(fixture.name) + ", " + variant.name;
            if (variant.markers) {
                for (std::size_t i = 0; i < 2; ++i) {
                    ASSERT_TRUE(zovek_test::kernelMatchesStatistic(
                        kernels, traits, name + ", marker " + std::to_string(i),
                        [&](const std::vector<double>& trait) {
                            return ContinuousTestStat::computeContinuous1DTestStat(trait, snp[i],
                                                                                   dim[i], false);
                        },
                        [&](const ContinuousBlockKernel& kernel, double* out) {
                            kernel.marker(block, i, out);
                        }));
                }
            }
            if (!variant.adjusted) {
                // The additive variant has no pair comparison here.
                if (variant.markers && settings.hypothesisOption == HypothesisOption::Additive)
                    continue;
                ASSERT_TRUE(zovek_test::kernelMatchesStatistic(
                    kernels, traits, name + ", pair",
                    [&](const std::vector<double>& trait) {
                        return ContinuousTestStat::computeContinuous2DTestStat(
                            trait, snp[0], snp[1], dim[0], dim[1], false);
                    },
                    [&](const ContinuousBlockKernel& kernel, double* out) {
                        kernel.pair(block, 0, 1, out);
                    }));
                continue;
            }
            for (const auto& [adjustFirst, adjustSecond] :
                 {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
                // The lambdas copy the two flags into a and b, because C++17 does not let a lambda
                // capture structured bindings by name.
                ASSERT_TRUE(zovek_test::kernelMatchesStatistic(
                    kernels, traits,
                    name + (adjustFirst ? ", adjusting first" : "") +
                        (adjustSecond ? ", adjusting second" : ""),
                    [&, a = adjustFirst, b = adjustSecond](const std::vector<double>& trait) {
                        return ContinuousTestStat::computeContinuous2DAdjust(
                            trait, snp[0], snp[1], dim[0], dim[1], a, b, false);
                    },
                    [&, a = adjustFirst, b = adjustSecond](const ContinuousBlockKernel& kernel,
                                                           double* out) {
                        kernel.adjustedPair(block, 0, 1, a, b, out);
                    }));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ContinuousKernelFits, ::testing::ValuesIn(fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // rest is dropped: "first marker without code 1" becomes
                             // firstmarkerwithoutcode1. Fixture names must stay distinct after
                             // this.
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 // The cast is needed because isalnum is undefined for a negative
                                 // char.
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

}  // namespace
}  // namespace zovek
