// Shared by the kernel benchmarks: how many evaluations per second a piece of work makes, and
// random genotype tables to make them on.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek_bench {

/// Repeats `work` (which makes `evaluations` evaluations) for at least a second and rates its
/// fastest round: other work on the machine only ever slows a round down.
inline double evaluationsPerSecond(std::size_t evaluations, const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    double fastest = 0.0;
    do {
        const Clock::time_point round = Clock::now();
        work();
        const double seconds = std::chrono::duration<double>(Clock::now() - round).count();
        if (fastest == 0.0 || seconds < fastest) fastest = seconds;
    } while (std::chrono::duration<double>(Clock::now() - start).count() < 1.0);
    return static_cast<double>(evaluations) / fastest;
}

/// What a pair kernel makes of every pair of the first `markers` markers on all `lanes` lanes of
/// a block: evaluations per second, and whether its values are the bits of `expected` (pair
/// after pair, the lanes of a pair side by side).
struct PairKernelRate {
    double rate;
    bool same;
};
template <class Kernel, class Block>
PairKernelRate pairKernelRate(const Kernel& kernel, const Block& block, std::size_t markers,
                              std::size_t lanes, const std::vector<double>& expected) {
    std::vector<double> out(expected.size());
    const double rate = evaluationsPerSecond(expected.size(), [&] {
        double* next = out.data();
        for (std::size_t i = 0; i < markers; ++i) {
            for (std::size_t j = i + 1; j < markers; ++j, next += lanes) {
                kernel.pair(block, i, j, next);
            }
        }
    });
    const bool same = std::memcmp(out.data(), expected.data(), out.size() * sizeof(double)) == 0;
    return {rate, same};
}

/// `markers` columns of `subjects` codes 0, 1, 2 in Hardy-Weinberg proportions for a minor
/// allele frequency `frequency`, a share `missing` of them missing, appended to `t`.
inline void addGenotypes(zovek::InputTables& t, std::size_t markers, std::size_t subjects,
                         double frequency, double missing, std::mt19937& rng) {
    std::binomial_distribution<int> genotype(2, frequency);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::size_t m = 0; m < markers; ++m) {
        zovek::GenotypeColumn column(subjects);
        for (zovek::GenotypeCode& code : column) {
            code = unit(rng) < missing ? zovek::kMissingGenotype
                                       : static_cast<zovek::GenotypeCode>(genotype(rng));
        }
        t.snp_matrix.push_back(column);
        t.dimension_vect.push_back(3);
    }
}

/// Makes `trait` the binary trait of `t` (its totals too) and fills `lanes` with it and
/// `laneCount` − 1 shuffles of it.
template <class Random>
void setBinaryTraitLanes(zovek::InputTables& t, const std::vector<std::uint16_t>& trait,
                         std::size_t laneCount, Random& rng,
                         std::vector<std::vector<std::uint16_t>>& lanes) {
    t.binary_diagnostic_vect = trait;
    t.affected_amount = 0;
    for (const std::uint16_t status : trait) t.affected_amount += status == 1 ? 1 : 0;
    t.unaffected_amount = trait.size() - t.affected_amount;
    lanes.assign(laneCount, trait);
    for (std::size_t lane = 1; lane < laneCount; ++lane) {
        std::shuffle(lanes[lane].begin(), lanes[lane].end(), rng);
    }
}

}  // namespace zovek_bench
