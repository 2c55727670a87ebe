// Line-by-line reading of the PLINK text files (pedigree and map): fields separated by spaces
// or tabs, a final carriage return of Windows line endings dropped, blank lines skipped, and
// every fault reported with the file and the line it stands in.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace zovek {

class PlinkLineReader {
public:
    /// Opens `path`, a PLINK file of the given kind ("ped" or "map"); throws ZovekError
    /// "ERROR! Unable to open the <kind> file" if it cannot.
    PlinkLineReader(const std::string& path, const std::string& kind);

    /// Moves to the next line holding at least one field; false at the end of the file.
    bool nextLine();

    /// The next field of the current line; empty once the line is used up.
    std::string_view nextField();

    /// Number of the current line, from 1, blank lines included.
    std::uint64_t lineNumber() const { return lineNumber_; }

    /// Throws ZovekError naming the file, the current line number and `fault`.
    [[noreturn]] void fail(const std::string& fault) const;

private:
    void skipSeparators();

    std::ifstream in_;
    std::string description_;  ///< "<kind> file <path>", for messages
    std::string line_;
    std::size_t position_ = 0;
    std::uint64_t lineNumber_ = 0;
};

}  // namespace zovek
