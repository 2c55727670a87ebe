// Progress of a long phase (the scan, the permutations) on standard error: fraction done, rate
// and estimated time left on one refreshed line, then a summary line with the elapsed time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zovek {

class ProgressMeter {
public:
    /// `total` units of `unit` ("candidates", "permutations") make up the phase, of which
    /// `alreadyDone` were done before it started (the first block of permutations, valued
    /// with the scan): they count as done but not in the rate.
    ProgressMeter(std::string phase, std::uint64_t total, std::string unit,
                  std::uint64_t alreadyDone = 0);
    /// Writes the summary line if the meter is shown and `finish` was not called.
    ~ProgressMeter();

    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    /// Counts `units` more done. Costs an addition and a comparison; the clock is read only
    /// every few thousand units.
    void advance(std::uint64_t units = 1) {
        done_ += units;
        if (done_ >= nextCheck_) check();
    }

    /// Writes the summary line now.
    void finish();

    /// True when the run settings and standard error ask for progress.
    static bool shown();

private:
    using Clock = std::chrono::steady_clock;
    void check();
    void writeLine(bool final);

    std::string phase_;
    std::string unit_;
    std::uint64_t total_;
    std::uint64_t alreadyDone_;
    std::uint64_t done_;
    std::uint64_t nextCheck_;
    std::uint64_t stride_ = 1;
    bool finished_ = false;
    Clock::time_point start_;
    Clock::time_point lastLine_;
};

}  // namespace zovek
