// Benchmark of the binary block kernel: pair evaluations per second of the kernel (every
// instruction-set version this processor runs) against the straightforward statistic, for
// 2,000 subjects, markers with three genotypes, blocks of 64 lanes and "HLO-MODE" with
// "ONE-CELL-APPROACH" and "H-VS-L"; once without missing genotypes and once with 1% missing.
// Run by hand:  bench_binary_kernel [subjects] [markers]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "KernelBench.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "stats/engine/binary/BinaryBlockKernel.hpp"
#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "stats/BinaryTestStat.hpp"

namespace {

using zovek::BinaryBlockKernel;
using zovek::BinaryTraitBlock;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kLanes = 64;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Random genotypes (codes 0..2, each missing with probability `missing`) and a trait whose
// risk rises with the codes of the first two markers; `lanes` holds it and 63 shuffles.
void simulate(std::size_t subjects, std::size_t markers, double missing,
              std::vector<std::vector<std::uint16_t>>& lanes) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    zovek::tables = zovek::InputTables{};
    for (std::size_t m = 0; m < markers; ++m) {
        zovek::GenotypeColumn column(subjects);
        for (auto& code : column) {
            const double x = unit(rng);
            code = unit(rng) < missing ? zovek::kMissingGenotype
                                       : (x < 0.36   ? 0
                                          : x < 0.84 ? 1
                                                     : 2);
        }
        zovek::tables.snp_matrix.push_back(column);
        zovek::tables.dimension_vect.push_back(3);
    }
    std::vector<std::uint16_t> trait(subjects);
    for (std::size_t s = 0; s < subjects; ++s) {
        const int a = std::max<int>(0, zovek::tables.snp_matrix[0][s]);
        const int b = std::max<int>(0, zovek::tables.snp_matrix[1][s]);
        trait[s] = unit(rng) < 0.35 + 0.05 * a * b ? 1 : 0;
    }
    zovek_bench::setBinaryTraitLanes(zovek::tables, trait, kLanes, rng, lanes);
}

// Evaluations per second of `evaluatePair(i, j)` (which makes `perCall` evaluations) over all
// pairs, repeated until at least `minSeconds` have passed.
template <class EvaluatePair>
double evaluationsPerSecond(std::size_t markers, std::size_t perCall, double minSeconds,
                            EvaluatePair evaluatePair) {
    const Clock::time_point start = Clock::now();
    std::size_t evaluations = 0;
    do {
        for (std::size_t i = 0; i < markers; ++i) {
            for (std::size_t j = i + 1; j < markers; ++j) {
                evaluatePair(i, j);
                evaluations += perCall;
            }
        }
    } while (secondsSince(start) < minSeconds);
    return static_cast<double>(evaluations) / secondsSince(start);
}

void run(std::size_t subjects, std::size_t markers, double missing) {
    std::vector<std::vector<std::uint16_t>> lanes;
    simulate(subjects, markers, missing, lanes);
    const auto& t = zovek::tables;
    std::printf("\n%zu subjects, %zu markers (3 genotypes), %zu lanes, %.0f%% missing genotypes\n",
                subjects, markers, kLanes, missing * 100.0);

    // The straightforward statistic, one trait vector at a time; its values are the reference.
    std::vector<double> expected;
    double sink = 0.0;
    const double straightforward =
        evaluationsPerSecond(markers, kLanes, 1.0, [&](std::size_t i, std::size_t j) {
            for (const auto& trait : lanes) {
                const double value = zovek::BinaryTestStat::computeBinary2DTestStat(
                    trait, t.snp_matrix[i], t.snp_matrix[j], 3, 3, t.affected_amount,
                    t.unaffected_amount, false);
                if (expected.size() < markers * (markers - 1) / 2 * kLanes)
                    expected.push_back(value);
                sink += value;
            }
        });
    std::printf("  straightforward statistic: %12.0f evaluations/s\n", straightforward);

    BinaryTraitBlock block(subjects, kLanes);
    for (std::size_t lane = 0; lane < kLanes; ++lane) block.setLane(lane, lanes[lane]);
    for (const zovek::InstructionSet set : zovek::supportedInstructionSets()) {
        const BinaryBlockKernel kernel(t, set);
        // Same values as the statistic, checked on the first sweep.
        std::size_t checked = 0, mismatches = 0;
        double out[kLanes];
        for (std::size_t i = 0; i < markers; ++i) {
            for (std::size_t j = i + 1; j < markers; ++j) {
                kernel.pair(block, i, j, out);
                for (std::size_t lane = 0; lane < kLanes; ++lane, ++checked) {
                    if (std::memcmp(&out[lane], &expected[checked], sizeof(double)) != 0) {
                        ++mismatches;
                    }
                }
            }
        }
        const double rate =
            evaluationsPerSecond(markers, kLanes, 1.0, [&](std::size_t i, std::size_t j) {
                kernel.pair(block, i, j, out);
                sink += out[0];
            });
        std::printf("  kernel %-8s          : %12.0f evaluations/s  %6.1fx  (%zu of %zu differ)\n",
                    zovek::instructionSetName(set), rate, rate / straightforward, mismatches,
                    checked);
        // The counting step alone, without the statistic after it.
        const zovek::PackedGenotypes genotypes(t);
        const zovek::BinaryCountingSource source{&genotypes, set, zovek::newBinaryKernelStamp()};
        zovek::BinaryLaneCells cells;
        const double counting =
            evaluationsPerSecond(markers, kLanes, 0.5, [&](std::size_t i, std::size_t j) {
                zovek::countPairLanes(source, block, i, j, t.affected_amount, t.unaffected_amount,
                                      cells);
                sink += static_cast<double>(cells.affected[0]);
            });
        std::printf("    of which counting alone : %12.0f evaluations/s\n", counting);
    }
    if (sink == 0.12345) std::printf("%f\n", sink);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t subjects = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const std::size_t markers = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 60;
    zovek::settings = zovek::RunSettings{};
    zovek::settings.mainModeOption = zovek::MainModeOption::HloMode;
    zovek::settings.generationOption = zovek::GenerationOption::OneCellApproach;
    zovek::settings.analysisOption = zovek::AnalysisOption::HVsL;
    run(subjects, markers, 0.0);
    run(subjects, markers, 0.01);
    return 0;
}
