// Shared by the kernel benchmarks: how many evaluations per second a piece of work makes, and
// random genotype tables to make them on.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <random>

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

}  // namespace zovek_bench
