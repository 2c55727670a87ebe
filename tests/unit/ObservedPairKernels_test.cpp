// The single-trait pair kernels of the observed scan against the statistics themselves, in
// every instruction-set version this processor runs: the binary cells of every pair must be
// the cells the statistic counts, and every pair statistic of both kernels the statistic's
// value to the bit, with missing codes, markers of one and two codes, markers the kernels leave
// out, and subjects filling many vector registers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ModeSettings.hpp"
#include "RandomTables.hpp"
#include "app/RunSettings.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/engine/binary/BinaryObservedPairs.hpp"
#include "stats/engine/continuous/ContinuousObservedPairs.hpp"

namespace zovek {
namespace {

// Fills the global tables with random markers, draws a trait, builds one kernel per instruction
// set from both and compares its batched pair results with the single-pair statistic on the same
// columns. Binary cells are compared first, on their own, so a counting error shows apart from one
// in the arithmetic that follows. Both sides work under the same global settings, so a mode has to
// be set before either is called. Statistics are compared by bit pattern: 0.0 and -0.0 count as
// different, and a NaN matches an identical NaN.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// Markers of three, two, one and four codes, half of them with missing codes.
void makeMarkers(std::mt19937& generator, std::size_t subjects) {
    // Starting from empty tables drops the markers of the previous subject count and the
    // affected_amount that the binary test adds up after this call.
    tables = InputTables{};
    // Missing codes fall on the even positions, which hold all the markers of two codes (2 and 8),
    // one code (4) and four codes (6); the odd positions are three-code markers without missing
    // codes.
    const int codes[] = {3, 3, 2, 3, 1, 3, 4, 3, 2, 3, 3, 3};
    for (std::size_t m = 0; m < std::size(codes); ++m) {
        appendRandomMarker(generator, subjects, codes[m], m % 2 == 0 ? 0.04 : 0.0,
                           "m" + std::to_string(m));
    }
}

class ObservedPairKernels : public ::testing::Test {
  protected:
    void TearDown() override {
        settings = RunSettings{};
        tables = InputTables{};
    }
};

TEST_F(ObservedPairKernels, BinaryCellsAndStatistics) {
    std::mt19937 generator(31);
    for (const std::size_t subjects : {std::size_t{37}, std::size_t{700}, std::size_t{2500}}) {
        makeMarkers(generator, subjects);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::vector<std::uint16_t> trait(subjects);
        // About 35% of the subjects get status 1, 6.5% status 2 (a tenth of the other 65%) and the
        // rest 0.
        for (std::uint16_t& status : trait) {
            // Now and then a status other than 0 and 1, which counts as unaffected.
            status = uniform(generator) < 0.35 ? 1 : (uniform(generator) < 0.1 ? 2 : 0);
            if (status == 1) ++tables.affected_amount;
        }
        // Taken as the remainder, so subjects of status 2 are in this total, as they must be to
        // agree with cells that count them as unaffected.
        tables.unaffected_amount = subjects - tables.affected_amount;
        settings = RunSettings{};
        settings.minGroupSizeParam = 3;
        settings.pvalParam = 0.3;
        for (const InstructionSet set : supportedInstructionSets()) {
            const BinaryObservedPairs kernel(tables, trait, tables.affected_amount,
                                             tables.unaffected_amount, set);
            const std::size_t markers = tables.snp_matrix.size();
            for (std::size_t i = 0; i < markers; ++i) {
                std::vector<std::uint64_t> js;
                for (std::size_t j = 0; j < markers; ++j) {
                    // j runs on both sides of i, so a pair is tried in both orders, such as 2,7
                    // and 7,2, and the cells must follow the order asked for. An uncovered i
                    // leaves js empty, and pairs is then called with a count of 0.
                    if (j != i && kernel.covers(i) && kernel.covers(j)) js.push_back(j);
                }
                for (const std::uint64_t j : js) {
                    const BinaryCellCounts expected = countBinaryCells(
                        trait, tables.snp_matrix[i], tables.snp_matrix[j], tables.dimension_vect[i],
                        tables.dimension_vect[j], tables.affected_amount, tables.unaffected_amount);
                    const BinaryCellCounts counted = kernel.pairCells(i, j);
                    ASSERT_EQ(counted.affected_amount, expected.affected_amount);
                    ASSERT_EQ(counted.unaffected_amount, expected.unaffected_amount);
                    for (std::size_t c = 0; c < expected.cellCount(); ++c) {
                        ASSERT_EQ(counted.affected_subjects[c], expected.affected_subjects[c])
                            << instructionSetName(set) << " pair " << i << "," << j << " cell "
                            << c;
                        ASSERT_EQ(counted.unaffected_subjects[c], expected.unaffected_subjects[c]);
                    }
                }
                const auto setModes = std::vector<std::function<void(RunSettings&)>>{
                    [](RunSettings& s) {
                        hloMode(s, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
                    },
                    [](RunSettings& s) {
                        hloMode(s, GenerationOption::OneCellApproach, AnalysisOption::HVsL);
                    },
                    [](RunSettings& s) {
                        hloMode(s, GenerationOption::HloRanking, AnalysisOption::TwoTests);
                    },
                };
                for (const auto& mode : setModes) {
                    // A mode writes just the main mode, generation and analysis options, so the
                    // cut-off and minimum cell size set above hold for all three. The kernel is
                    // already built and has to follow the settings in force at the call.
                    mode(settings);
                    std::vector<double> out(js.size());
                    kernel.pairs(i, js.data(), js.size(), out.data());
                    for (std::size_t k = 0; k < js.size(); ++k) {
                        const double expected = BinaryTestStat::computeBinary2DTestStat(
                            trait, tables.snp_matrix[i], tables.snp_matrix[js[k]],
                            tables.dimension_vect[i], tables.dimension_vect[js[k]],
                            tables.affected_amount, tables.unaffected_amount, false);
                        EXPECT_TRUE(sameBits(out[k], expected))
                            << instructionSetName(set) << " pair " << i << "," << js[k] << ": "
                            << out[k] << " against " << expected;
                    }
                }
            }
        }
    }
}

TEST_F(ObservedPairKernels, ContinuousStatistics) {
    std::mt19937 generator(57);
    for (const std::size_t subjects : {std::size_t{29}, std::size_t{600}}) {
        makeMarkers(generator, subjects);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<double> trait(subjects);
        for (double& value : trait) value = noise(generator);
        settings = RunSettings{};
        hloMode(settings, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
        settings.minGroupSizeParam = 3;
        settings.pvalParam = 0.3;
        for (const InstructionSet set : supportedInstructionSets()) {
            const ContinuousObservedPairs kernel(tables, trait, set);
            const std::size_t markers = tables.snp_matrix.size();
            for (std::size_t i = 0; i < markers; ++i) {
                if (!kernel.covers(i)) continue;
                // Runs of consecutive second markers of every length, and a gap.
                std::vector<std::uint64_t> js;
                for (std::size_t j = 0; j < markers; ++j) {
                    // Unlike in the binary test, i itself is not left out, so a marker is also
                    // paired with itself. Leaving out 5 breaks the run of consecutive indices.
                    if (kernel.covers(j) && j != 5) js.push_back(j);
                }
                for (std::size_t first = 0; first < js.size(); ++first) {
                    // Each start passes one suffix of js: four markers would give calls of 4, 3, 2
                    // and 1 pairs. The same pair thus lands at different positions in a call, and
                    // its bits must depend neither on the position nor on the length.
                    std::vector<double> out(js.size() - first);
                    kernel.pairs(i, js.data() + first, out.size(), out.data());
                    for (std::size_t k = 0; k < out.size(); ++k) {
                        // out begins at 0 for each suffix while js does not, hence the offset:
                        // with first = 2, out[1] belongs to js[3].
                        const std::uint64_t j = js[first + k];
                        const double expected = ContinuousTestStat::computeContinuous2DTestStat(
                            trait, tables.snp_matrix[i], tables.snp_matrix[j],
                            tables.dimension_vect[i], tables.dimension_vect[j], false);
                        EXPECT_TRUE(sameBits(out[k], expected))
                            << instructionSetName(set) << " pair " << i << "," << j << ": "
                            << out[k] << " against " << expected;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace zovek
