// Progress lines on standard error, never on standard output.
#include "app/ProgressMeter.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "app/RunSettings.hpp"

namespace zovek {

namespace {

constexpr auto kRefresh = std::chrono::milliseconds(250);

std::string clockText(double seconds) {
    if (!(seconds >= 0.0) || seconds > 1e8) return "--:--:--";
    const auto s = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", s / 3600, (s / 60) % 60, s % 60);
    return text;
}

}  // namespace

bool ProgressMeter::shown() {
    switch (settings.progressOption) {
        case ProgressOption::On:
            return true;
        case ProgressOption::Off:
            return false;
        default:
            return isatty(STDERR_FILENO) == 1;
    }
}

ProgressMeter::ProgressMeter(std::string phase, std::uint64_t total, std::string unit,
                             std::uint64_t alreadyDone)
    : phase_(std::move(phase)),
      unit_(std::move(unit)),
      total_(total),
      alreadyDone_(alreadyDone),
      done_(alreadyDone),
      nextCheck_(std::numeric_limits<std::uint64_t>::max()),
      start_(Clock::now()),
      lastLine_(start_) {
    if (!shown()) {
        finished_ = true;  // nothing is ever written
        return;
    }
    nextCheck_ = done_ + 1;
    writeLine(false);
}

ProgressMeter::~ProgressMeter() { finish(); }

void ProgressMeter::finish() {
    if (finished_) return;
    finished_ = true;
    writeLine(true);
}

void ProgressMeter::check() {
    const auto now = Clock::now();
    const auto elapsed = now - start_;
    // Aim at about one clock reading per 50 ms of work, whatever the speed of a unit, but at
    // least a few hundred over the phase, so that units that come in large steps cannot carry
    // the next reading past the end.
    if (done_ > alreadyDone_ && elapsed > std::chrono::milliseconds(1)) {
        const double perSecond = static_cast<double>(done_ - alreadyDone_) /
                                 std::chrono::duration<double>(elapsed).count();
        stride_ = std::min(static_cast<std::uint64_t>(perSecond / 20.0) + 1, total_ / 256 + 1);
    }
    nextCheck_ = done_ + stride_;
    if (now - lastLine_ >= kRefresh) {
        lastLine_ = now;
        writeLine(false);
    }
}

void ProgressMeter::writeLine(bool final) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate =
        seconds > 0.0 ? static_cast<double>(done_ - alreadyDone_) / seconds : 0.0;
    char line[256];
    if (final) {
        std::snprintf(line, sizeof line, "%s: %llu %s in %s (%.3g %s/s)", phase_.c_str(),
                      static_cast<unsigned long long>(done_), unit_.c_str(),
                      clockText(seconds).c_str(), rate, unit_.c_str());
    } else {
        const double fraction =
            total_ == 0 ? 1.0 : static_cast<double>(done_) / static_cast<double>(total_);
        const double left =
            rate > 0.0 ? static_cast<double>(total_ - std::min(done_, total_)) / rate : -1.0;
        std::snprintf(line, sizeof line, "%s: %5.1f%% (%llu/%llu %s), %.3g %s/s, %s left",
                      phase_.c_str(), 100.0 * fraction, static_cast<unsigned long long>(done_),
                      static_cast<unsigned long long>(total_), unit_.c_str(), rate,
                      unit_.c_str(), clockText(left).c_str());
    }
    // Padding overwrites a longer earlier line; no terminal control codes, so that a forced
    // progress written to a log file stays readable.
    std::fprintf(stderr, final ? "\r%-78s\n" : "\r%-78s", line);
    std::fflush(stderr);
}

}  // namespace zovek
