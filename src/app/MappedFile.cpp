// Read-only private mapping of a whole file.
#include "app/MappedFile.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/ZovekError.hpp"

namespace zovek {

namespace {

/// Pages given back at a time while reading front to back.
constexpr std::size_t kReleaseBytes = std::size_t{1} << 22;

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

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
