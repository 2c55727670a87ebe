// An output file written under a temporary name in the same folder and renamed over the real
// name only when every byte has been written, so that a failed or interrupted run never leaves
// a truncated file under the real name. Devices and pipes are written in place.
#pragma once

#include <fstream>
#include <string>

namespace zovek {

class AtomicOutputFile {
public:
    /// Creates the temporary file; throws ZovekError(`openFailureMessage`) if it cannot.
    AtomicOutputFile(const std::string& path, const std::string& openFailureMessage);
    /// Removes the temporary file unless `commit` succeeded.
    ~AtomicOutputFile();

    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    std::ostream& stream() { return out_; }

    /// Flushes, closes and renames the file to its real name; throws ZovekError naming the file
    /// when any write, the close or the rename failed.
    void commit();

private:
    std::string path_;
    bool direct_;           ///< a device or pipe, written in place
    std::string target_;    ///< the file replaced at commit: `path_`, or the file it links to
    std::string tempPath_;  ///< where the bytes go until the rename
    std::ofstream out_;
    bool committed_ = false;
};

}  // namespace zovek
