// Timing shared by the kernel benchmarks: how many evaluations per second a piece of work makes.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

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

}  // namespace zovek_bench
