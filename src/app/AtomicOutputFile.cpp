// Temporary-name-and-rename output files.
#include "app/AtomicOutputFile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/ZovekError.hpp"

namespace zovek {

namespace {

/// The file a write to `path` really changes: the target of a symbolic link, so that the
/// rename replaces the linked file rather than the link.
std::string resolvedTarget(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const auto target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

/// Devices and pipes ("-o /dev/stdout") cannot be replaced by a rename: they are written in
/// place.
bool isSpecialFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(const std::string& path, const std::string& openFailureMessage)
    : path_(path),
      direct_(isSpecialFile(path)),
      target_(direct_ ? path : resolvedTarget(path)),
      tempPath_(direct_ ? path : target_ + ".zovek-tmp-" + std::to_string(getpid())) {
    out_.open(tempPath_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_.is_open()) throw ZovekError(openFailureMessage);
}

AtomicOutputFile::~AtomicOutputFile() {
    if (!committed_) {
        if (out_.is_open()) out_.close();
        if (!direct_) std::remove(tempPath_.c_str());
    }
}

void AtomicOutputFile::commit() {
    out_.flush();
    const bool written = out_.good();
    out_.close();
    if (!written || out_.fail()) {
        throw ZovekError("ERROR! Unable to write the file " + path_);
    }
    if (!direct_) {
        if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
            throw ZovekError("ERROR! Unable to write the file " + path_);
        }
    }
    committed_ = true;
}

}  // namespace zovek
