// Temporary-name-and-rename output files.
#include "app/AtomicOutputFile.hpp"

#include <unistd.h>

#include <cstdio>

#include "app/ZovekError.hpp"

namespace zovek {

AtomicOutputFile::AtomicOutputFile(const std::string& path, const std::string& openFailureMessage)
    : path_(path), tempPath_(path + ".zovek-tmp-" + std::to_string(getpid())) {
    out_.open(tempPath_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_.is_open()) throw ZovekError(openFailureMessage);
}

AtomicOutputFile::~AtomicOutputFile() {
    if (!committed_) {
        if (out_.is_open()) out_.close();
        std::remove(tempPath_.c_str());
    }
}

void AtomicOutputFile::commit() {
    out_.flush();
    const bool written = out_.good();
    out_.close();
    if (!written || out_.fail()) {
        throw ZovekError("ERROR! Unable to write the file " + path_);
    }
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        throw ZovekError("ERROR! Unable to write the file " + path_);
    }
    committed_ = true;
}

}  // namespace zovek
