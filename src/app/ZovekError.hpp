// The one error type of the program: library code throws it with the exact message lines,
// the entry point prints them on standard output and ends the process with its status.
#pragma once

#include <cerrno>
#include <cstring>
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
    /// A failure whose standard-output message is fixed text that scripts may match; `detail`
    /// (the file name and the system's reason, say) goes to standard error beside it.
    static ZovekError withDetail(const std::string& message, std::string detail) {
        ZovekError error(message);
        error.detail_ = std::move(detail);
        return error;
    }
    int status() const { return status_; }
    const std::string& detail() const { return detail_; }

private:
    int status_;
    std::string detail_;
};

/// The standard-error detail of a file that cannot be opened: what it is, its name and the
/// system's reason, read from errno right after the failed open.
inline std::string openFailureDetail(const std::string& what, const std::string& path) {
    return "cannot open the " + what + " " + path + ": " + std::strerror(errno);
}

}  // namespace zovek
