// Read-only private mapping of a whole file.
#include "app/MappedFile.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/TemporaryFiles.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

/// Pages given back at a time while reading front to back.
constexpr std::size_t kReleaseBytes = std::size_t{1} << 22;

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

/// The message of a read past the end of a mapped file that another process cut short while
/// it was mapped, naming the file of the mapping last made (a run maps one at a time).
char cutShortMessage[PATH_MAX + 128];
std::size_t cutShortLength = 0;

/// The system reports the read with SIGBUS. Ends the run as a data fault does, without the
/// output files it was writing; calls only async-signal-safe functions.
void endOnCutShortFile(int) {
    removeRegisteredTemporaryFiles();
    const ssize_t written = ::write(STDOUT_FILENO, cutShortMessage, cutShortLength);
    static_cast<void>(written);
    _exit(255);
}

/// Notes `what` `path` for the message and installs the handler.
void guardAgainstCutShort(const std::string& what, const std::string& path) {
    const std::string message =
        "ERROR! The " + what + " " + path + " was cut short while it was read\n";
    cutShortLength = std::min(message.size(), sizeof cutShortMessage);
    std::memcpy(cutShortMessage, message.data(), cutShortLength);
    struct sigaction action {};
    action.sa_handler = endOnCutShortFile;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

MappedFile::MappedFile(const std::string& path, const std::string& what, MappedReading reading) {
    // Not blocking: a named pipe would wait for a writer before it could be refused.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) throw ZovekError("ERROR! Unable to open the " + what);
    struct stat status = {};
    const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    size_ = regular ? static_cast<std::size_t>(status.st_size) : 0;
    mapped_ = std::max<std::size_t>(size_, 1);  // an empty file: a byte that is never read
    void* mapping = MAP_FAILED;
    if (regular) {
        // Populating maps every page at once, one call instead of a fault per page.
        const int populate = reading == MappedReading::InPlace ? MAP_POPULATE : 0;
        mapping = mmap(nullptr, mapped_, PROT_READ, MAP_PRIVATE | populate, descriptor, 0);
    }
    ::close(descriptor);  // the mapping keeps the file
    if (mapping == MAP_FAILED) throw ZovekError("ERROR! Unable to read the " + what + " " + path);
    if (reading == MappedReading::FrontToBack) madvise(mapping, mapped_, MADV_SEQUENTIAL);
    guardAgainstCutShort(what, path);
    data_ = static_cast<const std::uint8_t*>(mapping);
}

MappedFile::~MappedFile() { munmap(const_cast<std::uint8_t*>(data_), mapped_); }

void MappedFile::readUpTo(std::size_t end) {
    if (end < released_ + kReleaseBytes) return;
    const std::size_t page = pageSize();
    const std::size_t upTo = end / page * page;
    // Advice only: pages of a private mapping never written are dropped and read again from
    // the file if touched.
    madvise(const_cast<std::uint8_t*>(data_) + released_, upTo - released_, MADV_DONTNEED);
    released_ = upTo;
}

}  // namespace zovek
