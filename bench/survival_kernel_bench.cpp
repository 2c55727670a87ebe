// Evaluations per second of the survival block kernel against the straightforward statistic:
// 2,000 subjects, pairs of three-code markers, "HLO-MODE" one-cell with H-VS-L and with the two
// tests, blocks of 8, 16 and 64 lanes that are permutations of one table, without missing
// genotypes and with 1% missing. Also checks that both give the same bits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "KernelBench.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "stats/engine/survival/SurvivalBlockKernel.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace {

using namespace zovek;

constexpr std::size_t kSubjects = 2000;
constexpr std::size_t kMarkers = 12;

using zovek_bench::evaluationsPerSecond;

/// Genotypes of minor allele frequency 0.3; exponential times to four decimals (a few ties),
/// shorter where both of the first two markers carry a minor allele, censored at 15 (one long
/// run of tied censored times).
InputTables makeTables(double missing, std::mt19937& rng) {
    InputTables t;
    zovek_bench::addGenotypes(t, kMarkers, kSubjects, 0.3, missing, rng);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::size_t s = 0; s < kSubjects; ++s) {
        const bool risk = t.snp_matrix[0][s] > 0 && t.snp_matrix[1][s] > 0;
        const double time = -std::log(1.0 - unit(rng)) * (risk ? 4.0 : 6.0);
        t.survival_diagnostic_vect.push_back(
            time > 15.0 ? SurvivalObject{15.0, true}
                        : SurvivalObject{std::round(time * 1e4) / 1e4, false});
    }
    return t;
}

void benchmark(double missing, std::size_t lanes, std::mt19937& rng) {
    const InputTables t = makeTables(missing, rng);
    std::vector<std::vector<SurvivalObject>> traits(lanes, t.survival_diagnostic_vect);
    SurvivalTraitBlock block(kSubjects, lanes);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        if (lane > 0) std::shuffle(traits[lane].begin(), traits[lane].end(), rng);
        block.setLane(lane, traits[lane]);
    }
    const std::size_t pairs = kMarkers * (kMarkers - 1) / 2;
    const std::size_t evaluations = pairs * lanes;

    // Every pair on one trait vector before the next, as a scan does: the statistic then puts
    // each vector in time order once.
    std::vector<double> expected(evaluations);
    const double straightforward = evaluationsPerSecond(evaluations, [&] {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            std::size_t pair = 0;
            for (std::size_t i = 0; i < kMarkers; ++i) {
                for (std::size_t j = i + 1; j < kMarkers; ++j, ++pair) {
                    expected[pair * lanes + lane] = SurvivalTestStat::computeSurvival2DTestStat(
                        traits[lane], t.snp_matrix[i], t.snp_matrix[j], 3, 3, false);
                }
            }
        }
    });
    std::printf("%4.0f%% missing, %2zu lanes: straightforward %9.0f/s (%6.2f us each)\n",
                missing * 100.0, lanes, straightforward, 1e6 / straightforward);
    for (InstructionSet set : supportedInstructionSets()) {
        const auto [rate, same] = zovek_bench::pairKernelRate(SurvivalBlockKernel(t, set), block,
                                                              kMarkers, lanes, expected);
        std::printf("    kernel %-8s %9.0f/s (%6.2f us each, %5.1fx)  %s\n",
                    instructionSetName(set), rate, 1e6 / rate, rate / straightforward,
                    same ? "same bits" : "DIFFERENT BITS");
    }
}

}  // namespace

int main() {
    settings.mainModeOption = MainModeOption::HloMode;
    settings.generationOption = GenerationOption::OneCellApproach;
    std::mt19937 rng(2024);
    for (AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
        settings.analysisOption = analysis;
        std::printf("Survival pair statistic, %zu subjects, 3 x 3 cells, HLO one-cell %s\n",
                    kSubjects, analysis == AnalysisOption::HVsL ? "H-VS-L" : "TWO-TESTS");
        for (double missing : {0.0, 0.01}) {
            for (std::size_t lanes : {8, 16, 64}) benchmark(missing, lanes, rng);
        }
    }
    return 0;
}
