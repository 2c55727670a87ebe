// Pair evaluations per second of the continuous one-cell statistic (H-VS-L and TWO-TESTS, equal
// variances), single thread, 2,000 subjects, pairs of three-code markers, blocks of 64 and 36
// lanes (99 permutations and the observed trait), against a benchmark-only one-pass reference
// kernel that is not exact: per cell and lane the sum and the sum of squares in one pass over
// the subjects (rows asked for ahead as in the engine), the squared deviations taken as their
// difference, then the same labelling and contrast, all in the machine's widest vectors. The
// engine is timed as the maxT counts call it, each pair's lanes above the running maximum of the
// pairs before (`pairAbove`), and with every lane exact (`pair`); the runs are interleaved round
// by round and each takes its fastest round. Also prints the share of lanes that needed the
// exact computation and the share of the cells' subjects the one pass read (the others come
// from the markers' margins), and checks the engine's maxima against the exact ones.
//   bench_continuous_onepass [rounds]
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
#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/LaneKernelSupport.hpp"
#include "stats/engine/continuous/ContinuousBlockKernel.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCell.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCellAbove.hpp"
#include "stats/engine/continuous/ContinuousLanePasses.hpp"
#include "stats/engine/continuous/ContinuousPairTables.hpp"

namespace {

using namespace zovek;

constexpr std::size_t kSubjects = 2000;
constexpr std::size_t kMarkers = 40;
/// The reference's summaries of one pair: sums, sums of squares, means and squared deviations.
using ReferenceCells = lanes::OnePassCells;

/// Every walk adds its cell's values and their squares, one pass.
template <class Lanes>
struct SumAndSquares {
    const LaneRows& values;
    std::size_t stride;
    double* sum;
    double* squares;

    template <int A, bool OneCell>
    ZOVEK_ALWAYS_INLINE void run(const lanes::CellWalk* walks, std::uint32_t steps) const {
        const lanes::WalkRows<A, OneCell> rows(values, walks,
                                               [](const lanes::CellWalk&) { return 0; });
        typename Lanes::Vector s[A];
        typename Lanes::Vector q[A];
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) {
            lanes::load(s[k], sum + walks[k].cell * stride + walks[k].lane);
            lanes::load(q[k], squares + walks[k].cell * stride + walks[k].lane);
        }
        for (std::uint32_t step = 0; step < steps; ++step) {
#pragma GCC unroll 16
            for (int k = 0; k < A; ++k) {
                // The rows asked for ahead, as the engine's screening pass does.
                if (step + lanes::kPrefetchSteps < steps) {
                    __builtin_prefetch(rows.row(k, step + lanes::kPrefetchSteps));
                }
                typename Lanes::Vector x;
                lanes::load(x, rows.row(k, step));
                s[k] = s[k] + x;
                q[k] = q[k] + x * x;
            }
        }
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) {
            lanes::store(sum + walks[k].cell * stride + walks[k].lane, s[k]);
            lanes::store(squares + walks[k].cell * stride + walks[k].lane, q[k]);
        }
    }
};

struct ReferencePass {
    template <class Lanes>
    ZOVEK_ALWAYS_INLINE static void run(const LaneRows& rows, const CellBits& bits,
                                        std::uint32_t*& buffer, ReferenceCells& out) {
        const std::size_t stride = rows.stride();
        out.cells = lanes::listCellRows<Lanes>(bits, rows, 1, buffer);
        std::fill(out.sum, out.sum + bits.count * stride, 0.0);
        std::fill(out.squares, out.squares + bits.count * stride, 0.0);
        const SumAndSquares<Lanes> pass{rows, stride, out.sum, out.squares};
        for (std::size_t k = 0; k < out.cells.count; ++k) {
            if (out.cells.n[out.cells.largestFirst[k]] == 0) continue;
            lanes::walkCells<Lanes::kWalks, Lanes::kWidth, true>(out.cells, k, k + 1, 0, stride, 1,
                                                                 pass);
        }
        for (std::size_t c = 0; c < out.cells.count; ++c) {
            const double n = out.cells.n[c];
            for (std::size_t k = c * stride; k < (c + 1) * stride; ++k) {
                out.average[k] = n != 0 ? out.sum[k] / n : 0.0;
                out.varnum[k] = out.squares[k] - out.sum[k] * out.average[k];
            }
        }
    }
};

/// The reference kernel: one pass, then the labelling and contrast of all lanes together.
void referencePair(const ContinuousTraitBlock& block, const CellBits& bits,
                   const ContinuousOneCellOptions& options, std::vector<std::uint32_t>& rows,
                   ReferenceCells& cells, double* out) {
    std::uint32_t* buffer = rows.data();
    lanes::runVersion<ReferencePass>(activeInstructionSet(), block.rows(), bits, buffer, cells);
    const ContinuousLaneSummaries summaries{bits.count,    block.lanes(), block.rows().stride(),
                                            cells.cells.n, cells.sum,     cells.average,
                                            cells.varnum};
    continuousOneCellStatisticOfLanes(activeInstructionSet(), summaries, options, out);
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare(AnalysisOption analysis, std::size_t lanes, double offset, int rounds,
             std::mt19937& rng) {
    settings = RunSettings{};
    settings.mainModeOption = MainModeOption::HloMode;
    settings.generationOption = GenerationOption::OneCellApproach;
    settings.analysisOption = analysis;
    InputTables t;
    zovek_bench::addGenotypes(t, kMarkers, kSubjects, 0.3, 0.0, rng);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> observed(kSubjects);
    for (double& value : observed) value = offset + normal(rng);
    // The tally's own copy of the block: a block keeps the margins of the kernel first used on it.
    ContinuousTraitBlock block(kSubjects, lanes);
    ContinuousTraitBlock tallyBlock(kSubjects, lanes);
    std::vector<double> permuted = observed;
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        block.setLane(lane, permuted);
        tallyBlock.setLane(lane, permuted);
        std::shuffle(permuted.begin(), permuted.end(), rng);
    }
    const ContinuousBlockKernel kernel(t, activeInstructionSet());
    const BlockGenotypes genotypes(t);
    const ContinuousPairTables tables(t, genotypes);
    const ContinuousOneCellOptions options{static_cast<double>(settings.minGroupSizeParam),
                                           settings.pvalParam, false, analysis};
    std::vector<std::uint32_t> rows(kSubjects + lanes::kCellListSlack);
    static ReferenceCells cells;
    const std::size_t pairs = kMarkers * (kMarkers - 1) / 2;
    const double evaluations = static_cast<double>(pairs * lanes);

    std::vector<double> exact(pairs * lanes);
    std::vector<double> above(pairs * lanes);
    double out[LaneRows::kMaxLanes];
    double sink = 0.0;
    const auto runReference = [&] {
        for (std::size_t i = 0; i < kMarkers; ++i) {
            for (std::size_t j = i + 1; j < kMarkers; ++j) {
                referencePair(block, genotypes.pairCells(i, j), options, rows, cells, out);
                sink += out[0];
            }
        }
    };
    const auto runExact = [&] {
        double* next = exact.data();
        for (std::size_t i = 0; i < kMarkers; ++i) {
            for (std::size_t j = i + 1; j < kMarkers; ++j, next += lanes)
                kernel.pair(block, i, j, next);
        }
    };
    // As the counts call it: each lane's floor is its running maximum.
    const auto runAbove = [&] {
        double maximum[LaneRows::kMaxLanes] = {};
        double* next = above.data();
        for (std::size_t i = 0; i < kMarkers; ++i) {
            for (std::size_t j = i + 1; j < kMarkers; ++j, next += lanes) {
                kernel.pairAbove(block, i, j, maximum, next);
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    if (next[lane] > maximum[lane]) maximum[lane] = next[lane];
                }
            }
        }
    };
    double best[3] = {1e300, 1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
        best[0] = std::min(best[0], seconds(runReference));
        best[1] = std::min(best[1], seconds(runAbove));
        best[2] = std::min(best[2], seconds(runExact));
    }
    // The same maxima from both, and the share of lanes that took the exact pass.
    bool same = true;
    ScreenTally tally;
    double maximum[LaneRows::kMaxLanes] = {};
    double exactMaximum[LaneRows::kMaxLanes] = {};
    for (std::size_t p = 0; p < pairs; ++p) {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const double e = exact[p * lanes + lane];
            const double a = above[p * lanes + lane];
            if (e > exactMaximum[lane]) {
                exactMaximum[lane] = e;
                same = same && std::memcmp(&a, &e, sizeof a) == 0;
            }
            if (a > maximum[lane]) maximum[lane] = a;
        }
    }
    same = same && std::memcmp(maximum, exactMaximum, sizeof maximum) == 0;
    double running[LaneRows::kMaxLanes] = {};
    for (std::size_t i = 0; i < kMarkers; ++i) {
        for (std::size_t j = i + 1; j < kMarkers; ++j) {
            continuousOneCellAbove(
                activeInstructionSet(), tallyBlock,
                tables.table(genotypes, activeInstructionSet(), tallyBlock, i, j), options, running,
                out, &tally);
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                running[lane] = std::max(running[lane], out[lane]);
            }
        }
    }
    const double reference = evaluations / best[0];
    std::printf(
        "  %-9s %2zu lanes%s: reference %9.3g/s  above the maxima %9.3g/s (%.2f of it)  "
        "exact %9.3g/s (%.2f)  exact-pass lanes %.2f%%  subjects read %.1f%%  maxima %s\n",
        analysis == AnalysisOption::TwoTests ? "two-tests" : "H-vs-L", lanes,
        offset != 0.0 ? ", trait 1e6 + N(0, 1)" : "", reference, evaluations / best[1],
        best[0] / best[1], evaluations / best[2], best[0] / best[2],
        100.0 * static_cast<double>(tally.exact) / static_cast<double>(tally.exact + tally.settled),
        100.0 * static_cast<double>(tally.subjectsRead) /
            static_cast<double>(tally.subjectsInCells),
        same ? "same" : "DIFFERENT");
    if (sink == 1.0) std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::mt19937 rng(2025);
    std::printf(
        "Continuous one-cell pairs, %zu subjects, %zu markers, single thread, %s, "
        "fastest of %d interleaved rounds (pair evaluations per second):\n",
        kSubjects, kMarkers, instructionSetName(activeInstructionSet()), rounds);
    for (AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
        for (std::size_t lanes : {64, 36}) compare(analysis, lanes, 0.0, rounds, rng);
    }
    // Large offsets: the one-pass sums about a shift near the mean lose nothing.
    compare(AnalysisOption::HVsL, 64, 1e6, rounds, rng);
    return 0;
}
