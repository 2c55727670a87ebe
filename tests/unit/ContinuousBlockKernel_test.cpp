// Differential test of the continuous block kernel: on random data sets, every lane of every
// instruction-set version must give the bits of the straightforward statistic on that lane's
// trait vector, for every variant of the run settings, markers and pairs, adjusted or not.
#include "stats/engine/continuous/ContinuousBlockKernel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BlockKernelTestData.hpp"
#include "ModeSettings.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "stats/ContinuousLabelling.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/GroupObject.hpp"
#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCellAbove.hpp"
#include "stats/engine/continuous/ContinuousPairTables.hpp"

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

/// A block of the lanes `traits` (of `subjects` values each).
std::unique_ptr<ContinuousTraitBlock> blockOf(const std::vector<std::vector<double>>& traits,
                                              std::size_t subjects) {
    auto block = std::make_unique<ContinuousTraitBlock>(subjects, traits.size());
    for (std::size_t lane = 0; lane < traits.size(); ++lane) block->setLane(lane, traits[lane]);
    return block;
}

/// Ways a pair's cells come to the screening: the cells of its largest row and column derived
/// from the markers' margins (a block of the kernel's own), or every cell read (a block that
/// keeps another kernel's margins).
enum class CellSource { FromMargins, AllRead };

std::unique_ptr<ContinuousTraitBlock> blockFor(CellSource source,
                                               const std::vector<std::vector<double>>& traits,
                                               std::size_t subjects) {
    auto block = blockOf(traits, subjects);
    switch (source) {
        case CellSource::FromMargins:
            break;
        case CellSource::AllRead:
            block->margins().get(~std::uint64_t{0}, 1, 1, 0, [](double* out) { *out = 0.0; });
            break;
    }
    return block;
}

/// `pairAbove` against the statistic: on floors below, at and just above every lane's value, at
/// 0 and at −∞, each lane must get the statistic's bits wherever it exceeds the floor and a
/// value not above the floor elsewhere, with the cells from the margins and with every cell
/// read. Reports the first lane that does not and returns false.
bool pairAboveHolds(const std::vector<ContinuousBlockKernel>& kernels,
                    const std::vector<std::vector<double>>& traits, std::size_t i, std::size_t j,
                    const std::vector<double>& expected, const std::string& what) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::size_t lanes = expected.size();
    const std::size_t subjects = traits[0].size();
    std::vector<std::vector<double>> floorSets;
    for (const auto& pick : std::vector<std::function<double(std::size_t)>>{
             [&](std::size_t) { return -inf; },
             [&](std::size_t) { return 0.0; },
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
    for (const CellSource source : {CellSource::FromMargins, CellSource::AllRead}) {
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            const auto block = blockFor(source, traits, subjects);
            for (std::size_t f = 0; f < floorSets.size(); ++f) {
                const std::vector<double>& floor = floorSets[f];
                kernels[k].pairAbove(*block, i, j, floor.data(), out.data());
                for (std::size_t l = 0; l < lanes; ++l) {
                    const bool above = expected[l] > floor[l];
                    if (above ? zovek_test::sameBits(out[l], expected[l]) : !(out[l] > floor[l])) {
                        continue;
                    }
                    ADD_FAILURE() << what << ", "
                                  << instructionSetName(supportedInstructionSets()[k])
                                  << (source == CellSource::AllRead ? ", every cell read" : "")
                                  << ", floors " << f << ", lane " << l << ": " << out[l]
                                  << " for the statistic " << expected[l] << " over the floor "
                                  << floor[l];
                    return false;
                }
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
                        if (!pairAboveHolds(kernels, traits, i, j, expected, pair)) return;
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

INSTANTIATE_TEST_SUITE_P(
    DataSets, ContinuousBlockKernelTest,
    ::testing::Values(DataShape{7, 0.0, false, 0.1}, DataShape{64, 0.1, false, 0.3},
                      DataShape{131, 0.05, true, 0.3}, DataShape{200, 0.0, false, 0.5},
                      DataShape{77, 0.3, true, 0.1}, DataShape{10, 0.0, true, 0.5},
                      DataShape{12, 0.1, true, 0.5}, DataShape{20, 0.0, true, 0.5},
                      DataShape{20, 0.0, true, 0.5, 2.5e153}, DataShape{40, 0.0, true, 0.3, 1e300}),
    [](const ::testing::TestParamInfo<DataShape>& info) {
        const DataShape& d = info.param;
        return std::to_string(d.subjects) + "subjects_" +
               std::to_string(static_cast<int>(d.missing * 100)) + "pctMissing" +
               (d.ties ? "_ties" : "") + (d.scale > 1.0 ? "_huge" : "");
    });

/// The labels of the cells of pair `i`, `j` on `trait`.
std::string oneCellLabels(const InputTables& data, const std::vector<double>& trait, std::size_t i,
                          std::size_t j) {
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

/// Which cell of the pair's table the subject whose value moves lies in: one the one pass reads,
/// the corner of the largest row and column, or another cell of the largest row; all but the
/// first are derived from the markers' margins.
enum class MovedCell { Read, Corner, LargestRow };

/// Genotypes of three codes, code 0 with probability `common` (the others alike), 5 % missing.
void fillSkewedGenotypes(InputTables& data, std::size_t subjects, double common,
                         std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    data = InputTables{};
    for (int m = 0; m < 3; ++m) {
        GenotypeColumn column(subjects, kMissingGenotype);
        for (std::size_t s = 0; s < subjects; ++s) {
            const double u = unit(rng);
            if (u < 0.05) continue;
            const double v = unit(rng);
            column[s] = static_cast<GenotypeCode>(v < common ? 0 : v < (1 + common) / 2 ? 1 : 2);
        }
        data.snp_names.push_back("m" + std::to_string(m));
        data.snp_matrix.push_back(column);
        data.dimension_vect.push_back(3);
    }
}

/// The code of marker `m` that most subjects carry (the first of equals).
GenotypeCode largestCode(const InputTables& data, std::size_t m) {
    std::size_t count[3] = {};
    for (std::size_t s = 0; s < data.snp_matrix[m].size(); ++s) {
        const GenotypeCode code = data.snp_matrix[m][s];
        if (code != kMissingGenotype) ++count[code];
    }
    return static_cast<GenotypeCode>(std::max_element(count, count + 3) - count);
}

/// A subject genotyped at both markers whose cell is of the kind `where`.
std::size_t subjectIn(const InputTables& data, std::size_t i, std::size_t j, MovedCell where) {
    const GenotypeCode row = largestCode(data, i);
    const GenotypeCode column = largestCode(data, j);
    for (std::size_t s = 0; s < data.snp_matrix[i].size(); ++s) {
        const GenotypeCode a = data.snp_matrix[i][s];
        const GenotypeCode b = data.snp_matrix[j][s];
        if (a == kMissingGenotype || b == kMissingGenotype) continue;
        switch (where) {
            case MovedCell::Read:
                if (a != row && b != column) return s;
                break;
            case MovedCell::Corner:
                if (a == row && b == column) return s;
                break;
            case MovedCell::LargestRow:
                if (a == row && b != column) return s;
                break;
        }
    }
    ADD_FAILURE() << "no subject in the cell wanted";
    return 0;
}

struct BoundaryCase {
    const char* name;
    std::size_t subjects;
    double common;  // 0: the codes of the shared random tables; else the share of code 0
    MovedCell where;
    double pval = 0.3;    // small: labels flip at large differences of means
    double effect = 0.0;  // added to the trait in the moved subject's cell
    // Every cell's values in pairs ±v (0 for one left over): all cell means are 0 exactly, so
    // the rest of the moved subject's cell has no spread between its cells and its squared
    // deviations are the cells' own alone.
    bool centred = false;
};

/// `base` made of pairs ±v within each cell of the pair `i`, `j` (see `BoundaryCase::centred`).
void centreCells(const InputTables& data, std::size_t i, std::size_t j, std::vector<double>& base) {
    std::map<std::pair<GenotypeCode, GenotypeCode>, std::size_t> unpaired;
    for (std::size_t s = 0; s < base.size(); ++s) {
        const std::pair<GenotypeCode, GenotypeCode> cell{data.snp_matrix[i][s],
                                                         data.snp_matrix[j][s]};
        const auto found = unpaired.find(cell);
        if (found == unpaired.end()) {
            unpaired.emplace(cell, s);
            continue;
        }
        base[s] = -base[found->second];
        unpaired.erase(found);
    }
    for (const auto& cell : unpaired) base[cell.second] = 0.0;
}

// Adversarial lanes: one subject's value a few ulps either side of every point where a cell's
// label flips (a squared t on the critical value), on a trait near 0 and on one offset by 1e6
// (where one-pass sums and the subtractions from the margins cancel), under both contrasts;
// every version, every floor, the cells from the margins and every cell read. The subject lies
// in a cell read or in one derived from the margins, and the largest row and column hold the
// codes in equal shares or almost every subject.
TEST(ContinuousBlockKernelBoundaries, LanesOnTheCriticalValuesKeepTheirBits) {
    const std::vector<BoundaryCase> cases = {
        {"cell read", 48, 0.0, MovedCell::Read},
        {"corner derived", 48, 0.0, MovedCell::Corner},
        {"largest row derived", 48, 0.0, MovedCell::LargestRow},
        {"almost all in the corner, corner moved", 160, 0.9, MovedCell::Corner},
        {"almost all in the corner, cell read moved", 160, 0.9, MovedCell::Read},
        {"almost all in the corner, largest row moved", 160, 0.9, MovedCell::LargestRow},
        {"half in the corner, strict critical value", 96, 0.7, MovedCell::Corner, 1e-4, 1.0},
        {"cell means equal, cell read moved", 48, 0.0, MovedCell::Read, 0.3, 0.0, true},
        {"cell means equal, corner moved", 96, 0.7, MovedCell::Corner, 1e-4, 1.0, true},
        {"cell means equal, largest row moved", 96, 0.0, MovedCell::LargestRow, 0.3, 0.0, true},
    };
    for (const BoundaryCase& boundary : cases) {
        settings = RunSettings{};
        std::mt19937 rng(77);
        InputTables data;
        const std::size_t subjects = boundary.subjects;
        if (boundary.common == 0.0) {
            zovek_test::fillKernelTestGenotypes(data, subjects, 0.05, rng);
        } else {
            fillSkewedGenotypes(data, subjects, boundary.common, rng);
        }
        std::normal_distribution<double> normal(0.0, 1.0);
        std::vector<double> base(subjects);
        for (double& value : base) value = normal(rng);
        std::vector<ContinuousBlockKernel> kernels;
        for (InstructionSet set : supportedInstructionSets()) kernels.emplace_back(data, set);
        const std::size_t i = 0;
        const std::size_t j = 2;
        const std::size_t who = subjectIn(data, i, j, boundary.where);
        if (boundary.centred) centreCells(data, i, j, base);
        for (std::size_t s = 0; s < subjects; ++s) {
            if (data.snp_matrix[i][s] == data.snp_matrix[i][who] &&
                data.snp_matrix[j][s] == data.snp_matrix[j][who]) {
                base[s] += boundary.effect;
            }
        }
        std::size_t flipsSeen = 0;
        for (const double offset : {0.0, 1e6}) {
            for (const AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
                settings = RunSettings{};
                hloMode(settings, GenerationOption::OneCellApproach, analysis);
                settings.minGroupSizeParam = 3;
                settings.pvalParam = boundary.pval;
                std::vector<double> trait = base;
                for (double& value : trait) value += offset;
                std::vector<std::vector<double>> traits;
                for (const Flip& flip :
                     labelFlips(data, trait, who, i, j, offset - 40.0, offset + 40.0, 0.25)) {
                    ++flipsSeen;
                    double value = flip.below;
                    for (int k = 0; k < 2; ++k) value = std::nextafter(value, -1e300);
                    for (int k = 0; k < 6; ++k, value = std::nextafter(value, 1e300)) {
                        trait[who] = value;
                        traits.push_back(trait);
                    }
                }
                ASSERT_FALSE(traits.empty()) << boundary.name;
                traits.resize(std::min<std::size_t>(traits.size(), 64));
                const auto block = blockOf(traits, subjects);
                std::vector<double> expected(traits.size());
                for (std::size_t lane = 0; lane < traits.size(); ++lane) {
                    expected[lane] = ContinuousTestStat::computeContinuous2DTestStat(
                        traits[lane], data.snp_matrix[i], data.snp_matrix[j],
                        data.dimension_vect[i], data.dimension_vect[j], false);
                }
                const std::string what = std::string(boundary.name) + ", offset " +
                                         std::to_string(offset) + ", analysis " +
                                         std::to_string(static_cast<int>(analysis));
                ASSERT_TRUE(zovek_test::kernelMatchesStatistic(
                    kernels, traits, what,
                    [&](const std::vector<double>& t) {
                        return ContinuousTestStat::computeContinuous2DTestStat(
                            t, data.snp_matrix[i], data.snp_matrix[j], data.dimension_vect[i],
                            data.dimension_vect[j], false);
                    },
                    [&](const ContinuousBlockKernel& kernel, double* out) {
                        kernel.pair(*block, i, j, out);
                    }));
                ASSERT_TRUE(pairAboveHolds(kernels, traits, i, j, expected, what));
            }
        }
        // The fixture is only adversarial if labels do flip in the range searched.
        EXPECT_GE(flipsSeen, 8u) << boundary.name;
    }
    settings = RunSettings{};
}

/// Lanes of a normal trait on the subjects of `data`, lane 0 in order, the others shuffled.
std::vector<std::vector<double>> shuffledLanes(std::size_t subjects, std::size_t lanes,
                                               std::mt19937& rng) {
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> observed(subjects);
    for (double& value : observed) value = normal(rng);
    std::vector<std::vector<double>> traits;
    for (const auto& order : zovek_test::kernelTestLaneOrders(subjects, lanes, rng)) {
        std::vector<double> trait(subjects);
        for (std::size_t s = 0; s < subjects; ++s) trait[s] = observed[order[s]];
        traits.push_back(trait);
    }
    return traits;
}

// The one pass reads only the cells outside the pair's largest row and column where the block
// keeps the kernel's margins, every cell where it keeps another's; both give the bits of the
// statistic wherever it is above the floors.
TEST(ContinuousBlockKernelMargins, PairsReadOnlyTheCellsOutsideTheirLargestRowAndColumn) {
    settings = RunSettings{};
    hloMode(settings, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
    settings.minGroupSizeParam = 3;
    std::mt19937 rng(5);
    InputTables data;
    const std::size_t subjects = 120;
    fillSkewedGenotypes(data, subjects, 0.6, rng);
    const auto traits = shuffledLanes(subjects, 24, rng);
    const BlockGenotypes genotypes(data);
    const ContinuousPairTables tables(data, genotypes);
    const ContinuousOneCellOptions options{static_cast<double>(settings.minGroupSizeParam),
                                           settings.pvalParam, false, settings.analysisOption};
    for (InstructionSet set : supportedInstructionSets()) {
        for (const CellSource source : {CellSource::FromMargins, CellSource::AllRead}) {
            const auto block = blockFor(source, traits, subjects);
            ScreenTally tally;
            const std::vector<double> floor(traits.size(), 0.0);
            std::vector<double> out(traits.size());
            ASSERT_TRUE(continuousOneCellAbove(set, *block,
                                               tables.table(genotypes, set, *block, 0, 1), options,
                                               floor.data(), out.data(), &tally));
            for (std::size_t lane = 0; lane < traits.size(); ++lane) {
                const double expected = ContinuousTestStat::computeContinuous2DTestStat(
                    traits[lane], data.snp_matrix[0], data.snp_matrix[1], 3, 3, false);
                if (expected > 0.0) {
                    EXPECT_TRUE(zovek_test::sameBits(out[lane], expected)) << "lane " << lane;
                } else {
                    EXPECT_FALSE(out[lane] > 0.0) << "lane " << lane;
                }
            }
            if (source == CellSource::FromMargins) {
                // Code 0 holds 60 % of each marker: about 16 % of the subjects lie outside.
                EXPECT_LT(tally.subjectsRead * 3, tally.subjectsInCells);
            } else {
                EXPECT_EQ(tally.subjectsRead, tally.subjectsInCells);
            }
        }
    }
    settings = RunSettings{};
}

// Threads sharing a block make each marker's margins once and all see them: every thread's
// values are those of one thread alone.
TEST(ContinuousBlockKernelMargins, ThreadsSharingABlockGetTheValuesOfOneThread) {
    settings = RunSettings{};
    hloMode(settings, GenerationOption::OneCellApproach, AnalysisOption::HVsL);
    std::mt19937 rng(11);
    InputTables data;
    const std::size_t subjects = 90;
    zovek_test::fillKernelTestGenotypes(data, subjects, 0.1, rng);
    const auto traits = shuffledLanes(subjects, 40, rng);
    const ContinuousBlockKernel kernel(data);
    const std::size_t markers = 4;  // the codes 3, 2, 3 and 1 of the test tables
    const std::vector<double> floor(traits.size(), 0.0);
    const auto valuesOf = [&](const ContinuousTraitBlock& block) {
        std::vector<double> values;
        std::vector<double> out(traits.size());
        for (std::size_t i = 0; i < markers; ++i) {
            for (std::size_t j = i + 1; j < markers; ++j) {
                kernel.pairAbove(block, i, j, floor.data(), out.data());
                values.insert(values.end(), out.begin(), out.end());
            }
        }
        return values;
    };
    const std::vector<double> alone = valuesOf(*blockOf(traits, subjects));
    const auto shared = blockOf(traits, subjects);
    std::vector<std::vector<double>> seen(6);
    std::vector<std::thread> threads;
    for (auto& values : seen) threads.emplace_back([&] { values = valuesOf(*shared); });
    for (std::thread& thread : threads) thread.join();
    for (const auto& values : seen) {
        ASSERT_EQ(values.size(), alone.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            ASSERT_TRUE(zovek_test::sameBits(values[k], alone[k])) << "value " << k;
        }
    }
    settings = RunSettings{};
}

// The store of a block fills each item once for its owner, none for another kernel, none where
// the items would not fit, and forgets everything when the block's values change.
TEST(ContinuousBlockKernelMargins, StoreFillsEachItemOnceForItsOwnerAlone) {
    ContinuousTraitBlock block(4, 2);
    int fills = 0;
    const auto fill = [&](double* out) {
        ++fills;
        out[0] = 1.0 + fills;
    };
    const double* first = block.margins().get(7, 3, 2, 1, fill);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 2.0);
    EXPECT_EQ(block.margins().get(7, 3, 2, 1, fill), first);
    EXPECT_EQ(block.margins().get(8, 3, 2, 1, fill), nullptr);
    EXPECT_EQ(fills, 1);
    block.setLane(0, std::vector<double>(4, 1.0));
    EXPECT_EQ(block.margins().get(9, ContinuousMarginStore::kMaxValues, 2, 0, fill), nullptr);
    EXPECT_EQ(block.margins().get(9, 1, 2, 0, fill), nullptr);
    EXPECT_EQ(fills, 1);
    block.setLane(1, std::vector<double>(4, 1.0));
    ASSERT_NE(block.margins().get(8, 3, 2, 2, fill), nullptr);
    EXPECT_EQ(fills, 2);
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
