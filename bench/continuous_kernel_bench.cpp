// Evaluations per second of the continuous block kernel against the straightforward statistic:
// 2,000 subjects, pairs of three-code markers, "HLO-MODE" one-cell H-VS-L, blocks of 8, 16 and
// 64 lanes, without missing genotypes and with 1% missing. Also checks that both give the same
// bits, and for 64 lanes rates the ceiling that the cache bandwidth sets to any exact kernel.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "KernelBench.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "stats/engine/continuous/ContinuousBlockKernel.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/GroupObject.hpp"

namespace {

using namespace zovek;

constexpr std::size_t kSubjects = 2000;
constexpr std::size_t kMarkers = 12;

using zovek_bench::evaluationsPerSecond;

#if defined(__x86_64__)
/// The ceiling of an exact kernel: the two passes over the subjects that every lane needs (the
/// sums, then the squared deviations from the means) done on the block's rows in subject order,
/// with nothing else to do, eight lanes to a vector and eight lane groups side by side, 256
/// subjects at a time so that the second pass finds the rows in cache, as it does after the first
/// pass over a cell in the kernel. (The sums stand in for the means: only the cost counts.)
using Lanes8 = double __attribute__((vector_size(64)));
__attribute__((target(ZOVEK_AVX512_FEATURES))) double streamBothPasses(const LaneRows& rows) {
    constexpr std::size_t kGroups = 8;
    constexpr std::size_t kStretch = 256;
    const std::size_t groups = std::min(kGroups, rows.stride() / LaneRows::kLaneGroup);
    Lanes8 sum[kGroups] = {};
    Lanes8 varnum[kGroups] = {};
    for (std::size_t first = 0; first < rows.rows(); first += kStretch) {
        const std::size_t end = std::min(first + kStretch, rows.rows());
        for (std::size_t r = first; r < end; ++r) {
            for (std::size_t g = 0; g < groups; ++g) {
                Lanes8 x;
                std::memcpy(&x, rows.laneColumn(g * LaneRows::kLaneGroup) + r * rows.rowStep(),
                            sizeof x);
                sum[g] = sum[g] + x;
            }
        }
        for (std::size_t r = first; r < end; ++r) {
            for (std::size_t g = 0; g < groups; ++g) {
                Lanes8 x;
                std::memcpy(&x, rows.laneColumn(g * LaneRows::kLaneGroup) + r * rows.rowStep(),
                            sizeof x);
                const Lanes8 deviation = sum[g] - x;
                varnum[g] = varnum[g] + deviation * deviation;
            }
        }
    }
    double total = 0.0;
    for (std::size_t g = 0; g < groups; ++g) total += varnum[g][0];
    return total;
}
#endif

InputTables makeTables(double missing, std::mt19937& rng) {
    InputTables t;
    zovek_bench::addGenotypes(t, kMarkers, kSubjects, 0.4, missing, rng);
    return t;
}

void benchmark(double missing, std::size_t lanes, std::mt19937& rng) {
    const InputTables t = makeTables(missing, rng);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::vector<double>> traits(lanes, std::vector<double>(kSubjects));
    ContinuousTraitBlock block(kSubjects, lanes);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        for (double& value : traits[lane]) value = normal(rng);
        block.setLane(lane, traits[lane]);
    }
    const std::size_t pairs = kMarkers * (kMarkers - 1) / 2;
    const std::size_t evaluations = pairs * lanes;

    std::vector<double> expected;
    const double straightforward = evaluationsPerSecond(evaluations, [&] {
        expected.clear();
        for (std::size_t i = 0; i < kMarkers; ++i) {
            for (std::size_t j = i + 1; j < kMarkers; ++j) {
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    expected.push_back(ContinuousTestStat::computeContinuous2DTestStat(
                        traits[lane], t.snp_matrix[i], t.snp_matrix[j], 3, 3, false));
                }
            }
        }
    });

    // The part of every evaluation after the cell summaries: the kernel's ceiling.
    GroupObject cells[9];
    formGroupObjects2D(traits[0], t.snp_matrix[0], t.snp_matrix[1], 3, 3, cells);
    double sink = 0.0;
    const double fromCells = evaluationsPerSecond(evaluations, [&] {
        for (std::size_t k = 0; k < evaluations; ++k) {
            sink += ContinuousTestStat::computeContinuous2DFromCells(cells, 3, 3, false);
        }
    });

    std::printf("%4.0f%% missing, %2zu lanes: straightforward %9.0f/s, from cells alone %9.0f/s\n",
                missing * 100.0, lanes, straightforward, fromCells);
    for (InstructionSet set : supportedInstructionSets()) {
        const auto [rate, same] = zovek_bench::pairKernelRate(ContinuousBlockKernel(t, set), block,
                                                              kMarkers, lanes, expected);
        std::printf("    kernel %-8s %9.0f/s  (%5.1fx)  %s\n", instructionSetName(set), rate,
                    rate / straightforward, same ? "same bits" : "DIFFERENT BITS");
    }
#if defined(__x86_64__)
    const std::vector<InstructionSet> sets = supportedInstructionSets();
    if (lanes == 64 &&
        std::find(sets.begin(), sets.end(), InstructionSet::Avx512) != sets.end()) {
        const double ceiling = evaluationsPerSecond(evaluations, [&] {
            for (std::size_t k = 0; k < pairs; ++k) sink += streamBothPasses(block.rows());
        });
        std::printf("    ceiling of an exact kernel (both passes streamed in order) %9.0f/s\n",
                    ceiling);
    }
#endif
    if (sink == 1.0) std::printf("\n");
}

}  // namespace

int main() {
    settings.mainModeOption = MainModeOption::HloMode;
    settings.generationOption = GenerationOption::OneCellApproach;
    settings.analysisOption = AnalysisOption::HVsL;
    std::mt19937 rng(2024);
    std::printf("Continuous pair statistic, %zu subjects, 3 x 3 cells, HLO one-cell H-VS-L\n",
                kSubjects);
    for (double missing : {0.0, 0.01}) {
        for (std::size_t lanes : {8, 16, 64}) benchmark(missing, lanes, rng);
    }
    return 0;
}
