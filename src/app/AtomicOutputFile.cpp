// Temporary-name-and-rename output files, alone or in pairs.
#include "app/AtomicOutputFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool isFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

/// An exclusive lock on the folder that holds `file`, held while it lives. A folder that
/// cannot be opened for reading is not locked.
class FolderLock {
public:
    explicit FolderLock(const std::string& file) {
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        descriptor_ =
            open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (descriptor_ >= 0 && flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int descriptor_;
};

/// The content a rename is about to replace, kept under a second hard link ("NAME.zovek-old-PID")
/// until the pair is complete, so that it can be put back.
class EarlierContent {
public:
    explicit EarlierContent(const std::string& target)
        : target_(target), keptPath_(temporaryName(target, kKeptMarker)), registration_(keptPath_) {
        std::remove(keptPath_.c_str());  // left by a killed run of the same process id
        if (link(target_.c_str(), keptPath_.c_str()) == 0) {
            state_ = State::Kept;
        } else if (errno == ENOENT) {
            state_ = State::Absent;
        }
    }
    ~EarlierContent() {
        if (state_ == State::Kept) unlink(keptPath_.c_str());
    }
    EarlierContent(const EarlierContent&) = delete;
    EarlierContent& operator=(const EarlierContent&) = delete;

    /// Gives the real name its earlier content back, or removes it when it had none.
    void restore() {
        if (state_ == State::Kept && std::rename(keptPath_.c_str(), target_.c_str()) == 0) {
            state_ = State::Restored;
        } else if (state_ == State::Absent) {
            unlink(target_.c_str());
        }
    }

private:
    /// Lost: a file system without hard links, where the earlier content cannot be kept.
    enum class State { Lost, Kept, Absent, Restored };

    std::string target_;
    std::string keptPath_;
    TemporaryFileRegistration registration_;
    State state_ = State::Lost;
};

}  // namespace

AtomicOutputFile::AtomicOutputFile(const std::string& path, const std::string& openFailureMessage)
    : path_(path),
      direct_(isSpecialFile(path)),
      target_(direct_ ? path : resolvedTarget(path)),
      tempPath_(direct_ ? path : temporaryName(target_, kTemporaryMarker)) {
    if (!direct_) {
        removeStaleTemporaryFiles(target_);
        // Registered before it exists, so that no signal finds it unregistered.
        registration_.emplace(tempPath_);
    }
    out_.open(tempPath_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_.is_open()) throw ZovekError(openFailureMessage);
}

AtomicOutputFile::~AtomicOutputFile() {
    if (!committed_) {
        if (out_.is_open()) out_.close();
        if (!direct_) std::remove(tempPath_.c_str());
    }
}

void AtomicOutputFile::finish() {
    if (finished_) return;
    out_.flush();
    const bool written = out_.good();
    out_.close();
    if (!written || out_.fail()) failWriting();
    if (!direct_ && isFolder(target_)) failWriting();
    finished_ = true;
}

void AtomicOutputFile::commit() {
    finish();
    rename();
}

void AtomicOutputFile::rename() {
    if (!direct_ && std::rename(tempPath_.c_str(), target_.c_str()) != 0) failWriting();
    committed_ = true;
}

void AtomicOutputFile::failWriting() const {
    throw ZovekError("ERROR! Unable to write the file " + path_);
}

void commitTogether(AtomicOutputFile& first, AtomicOutputFile& second) {
    first.finish();
    second.finish();
    const FolderLock lock(first.target_);
    // A termination signal between the two renames would leave a mixed pair.
    const TerminationSignalsHeld held;
    std::optional<EarlierContent> earlier;
    if (!first.direct_) earlier.emplace(first.target_);
    first.rename();
    try {
        second.rename();
    } catch (const ZovekError&) {
        if (earlier) earlier->restore();
        throw;
    }
}

}  // namespace zovek
