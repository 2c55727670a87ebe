// A whole file mapped read-only into memory: its bytes are read where the system's file cache
// holds them, without a copy and without fresh memory to fill. Read either in place for as long
// as the mapping is held (every page mapped at once), or front to back, the pages behind the
// reading given back as it goes so that they do not add to the process's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zovek {

/// How a mapped file's bytes are read.
enum class MappedReading {
    InPlace,     ///< all of them, for as long as the mapping is held
    FrontToBack  ///< in order, each once
};

class MappedFile {
  public:
    /// Maps the file `path`; throws ZovekError "ERROR! Unable to open the `what`" when it
    /// cannot be opened and "ERROR! Unable to read the `what` `path`" when it cannot be
    /// mapped (a folder, a pipe). A read past the end of a file that another process cuts short
    /// while it is mapped ends the run with status 255 and "ERROR! The `what` `path` was cut
    /// short while it was read", the output files being written removed.
    MappedFile(const std::string& path, const std::string& what, MappedReading reading);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

    /// Tells that the bytes before `end` will not be read again (`FrontToBack` only): their
    /// whole pages leave the process's memory, staying in the file cache.
    void readUpTo(std::size_t end);

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;    ///< bytes of the mapping, at least one
    std::size_t released_ = 0;  ///< the bytes before it are given back
};

}  // namespace zovek
