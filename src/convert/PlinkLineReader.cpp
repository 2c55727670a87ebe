// Reading of PLINK text lines with their numbers, fields and faults.
#include "convert/PlinkLineReader.hpp"

#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

// Walks a text file through one line buffer and a position in it: nextLine refills the buffer and
// stops at its first field, then each nextField moves the position past one field. The current
// line number serves the messages of fail.
bool isSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

PlinkLineReader::PlinkLineReader(const std::string& path, const std::string& kind)
    : in_(path), description_(kind + " file " + path) {
    if (!in_.is_open()) throw ZovekError("ERROR! Unable to open the " + kind + " file");
}

bool PlinkLineReader::nextLine() {
    while (readTextLine(in_, line_)) {
        ++lineNumber_;
        position_ = 0;
        skipSeparators();
        if (position_ < line_.size()) return true;
    }
    // The loop also ends on a read error, which must not pass for the end of the file.
    if (in_.bad()) throw ZovekError("ERROR! Unable to read the " + description_);
    return false;
}

std::string_view PlinkLineReader::nextField() {
    skipSeparators();
    const std::size_t start = position_;
    while (position_ < line_.size() && !isSeparator(line_[position_])) ++position_;
    // The view points into line_, so it holds only until the next call of nextLine.
    return std::string_view(line_).substr(start, position_ - start);
}

void PlinkLineReader::fail(const std::string& fault) const {
    throw ZovekError("ERROR! In the " + description_ + ", line " + std::to_string(lineNumber_) +
                     ": " + fault);
}

void PlinkLineReader::skipSeparators() {
    while (position_ < line_.size() && isSeparator(line_[position_])) ++position_;
}

}  // namespace zovek
