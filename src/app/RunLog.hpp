// The run log of "--log": what a run was and did, as plain "key: value" lines, so that a result
// can be traced back to its command, input, seed and machine. Every key is written; a value the
// run did not come to know, or that does not apply to it, is "-".
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace zovek {

/// The arguments as a shell line: each one that holds anything but letters, digits and
/// `_./,:=+@%^-` (or is empty) in single quotes, a quote inside written as '\''.
std::string shellQuoted(const std::vector<std::string>& args);

/// `time` in UTC as ISO 8601, 2026-12-21T10:43:30Z.
std::string utcTimestamp(std::time_t time);

class RunLog {
  public:
    /// Notes the start of the analysis run of `args` (the arguments after the program name):
    /// the time and the working folder.
    explicit RunLog(const std::vector<std::string>& args);

    /// Notes the input once the tables are complete: the subjects read and kept, the markers
    /// and the candidates of the scan.
    void noteInput();

    /// Writes `settings.logFile`, when the command line named one, for a run ending with
    /// `status`: a run that completed lists every file it wrote but the log, a failed one the
    /// message it ended with (`error`, and `detail` from standard error when not empty).
    void write(int status, const std::string& error = "", const std::string& detail = "") const;

  private:
    struct Input {
        std::uint64_t subjectsRead = 0;
        std::uint64_t subjectsKept = 0;
        std::uint64_t markers = 0;
        std::uint64_t candidates = 0;
    };

    std::string command_;  ///< the program's name and the arguments, as a shell line
    std::string folder_;
    std::time_t started_;
    std::uint64_t missingTraitsBefore_;  ///< of the builders, before this run read its input
    std::optional<Input> input_;
};

}  // namespace zovek
