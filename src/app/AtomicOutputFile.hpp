// An output file written under a temporary name in the same folder and renamed over the real
// name only when every byte has been written, so that a failed or interrupted run never leaves
// a truncated file under the real name. Devices and pipes are written in place. Two files that
// belong together are renamed as a pair: either both real names get the new content or
// neither changes.
#pragma once

#include <fstream>
#include <optional>
#include <string>

#include "app/TemporaryFiles.hpp"

namespace zovek {

class AtomicOutputFile {
public:
    /// Removes the temporary files that killed runs left beside the real name, then creates
    /// this run's one; throws ZovekError(`openFailureMessage`) if it cannot.
    AtomicOutputFile(const std::string& path, const std::string& openFailureMessage);
    /// Removes the temporary file unless `commit` succeeded.
    ~AtomicOutputFile();

    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    std::ostream& stream() { return out_; }

    /// Flushes and closes the file and checks that the real name can take it; throws ZovekError
    /// naming the file when any write or the close failed or the real name is a folder. Only
    /// the rename is left then.
    void finish();

    /// Finishes the file, when `finish` was not called yet, and renames it to its real name;
    /// throws ZovekError naming the file when either fails.
    void commit();

    /// Commits `first` and then `second`, both finished first if they are not yet. When the
    /// rename of `second` fails, the real name of `first` gets back its earlier content (or
    /// disappears again), so that a failure leaves both earlier files as they were. Both
    /// renames happen under an exclusive lock on the folder of the real name of `first`, so
    /// that runs committing the same pair at the same time never mix their files.
    friend void commitTogether(AtomicOutputFile& first, AtomicOutputFile& second);

private:
    /// Renames the finished file to its real name; throws ZovekError naming it if it cannot.
    void rename();
    [[noreturn]] void failWriting() const;

    std::string path_;
    bool direct_;           ///< a device or pipe, written in place
    std::string target_;    ///< the file replaced at commit: `path_`, or the file it links to
    std::string tempPath_;  ///< where the bytes go until the rename
    std::optional<TemporaryFileRegistration> registration_;  ///< of `tempPath_`, if not direct
    std::ofstream out_;
    bool finished_ = false;
    bool committed_ = false;
};

void commitTogether(AtomicOutputFile& first, AtomicOutputFile& second);

}  // namespace zovek
