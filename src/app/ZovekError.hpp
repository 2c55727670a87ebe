// The one error type of the program: library code throws it with the exact message lines,
// the entry point prints them on standard output and ends the process with its status.
#pragma once

#include <stdexcept>
#include <string>

namespace zovek {

/// Exit status of a run stopped by a command-line, data-file or output error.
constexpr int kErrorStatus = 255;

/// A failure that ends the run: `what()` holds the full message (one or more lines, no final
/// newline), `status()` the process exit status.
class ZovekError : public std::runtime_error {
public:
    explicit ZovekError(const std::string& message, int status = kErrorStatus)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace zovek
