// The data file: a header of column names, then one line per subject with the trait field or
// fields and one genotype code per marker, fields separated by spaces only.
#include "app/DataFileReader.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/SubjectTableBuilder.hpp"
#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

/// The data file line by line: the header's marker names, then one subject per line, fields
/// split at spaces and handed to the table builder.
class DataFileParser {
public:
    explicit DataFileParser(const std::string& fileName) : fileName_(fileName) {}

    /// Ends the run on a malformed line, with the tab hint when the line holds one.
    [[noreturn]] void failAt(std::size_t lineNumber, const std::string& what) const {
        throw ZovekError("ERROR! In the input file " + fileName_ + ", line " +
                         std::to_string(lineNumber) + ": " + what + tabHint(*line_));
    }

    void readHeader(const std::string& line) {
        line_ = &line;
        const auto fields = splitFields(line);
        const std::size_t traits = traitFieldAmount();
        if (fields.size() < traits) {
            failAt(1, "the header holds " + std::to_string(fields.size()) +
                          " column names but the trait needs " + std::to_string(traits));
        }
        builder_.emplace(std::vector<std::string>(
            fields.begin() + static_cast<std::ptrdiff_t>(traits), fields.end()));
    }

    void readSubject(const std::string& line, std::size_t lineNumber) {
        line_ = &line;
        splitFieldsInto(line, fields_);
        const std::vector<std::string>& fields = fields_;
        if (fields.empty()) failAt(lineNumber, "the line holds only spaces");
        const FieldFault fail = [this, lineNumber](const std::string& what) {
            failAt(lineNumber, what);
        };
        if (!builder_->addTrait(fields, fail)) return;  // missing trait: not a valid subject
        const std::size_t traits = traitFieldAmount();
        const std::size_t markers = tables.snp_names.size();
        if (fields.size() != traits + markers) {
            failAt(lineNumber, std::to_string(fields.size() - traits) +
                                   " genotype fields where the header names " +
                                   std::to_string(markers) + " markers");
        }
        for (std::size_t k = 0; k < markers; ++k) {
            const std::string& field = fields[traits + k];
            const auto code = readSigned16(field);
            if (!code) {
                failAt(lineNumber, "the genotype field \"" + quotedField(field) +
                                       "\" is not an integer between -32768 and 32767");
            }
            builder_->addGenotype(k, *code, fail);
        }
    }

    void finish() { builder_->finish("input file " + fileName_); }

private:
    std::string fileName_;
    const std::string* line_ = nullptr;  ///< the line being read, for the messages
    std::optional<SubjectTableBuilder> builder_;
    std::vector<std::string> fields_;  ///< of the current subject line, reused line to line
};

/// A gzip-compressed data file would fail on its first line with a message about bytes the
/// user never wrote; its two magic bytes, which start the first line, say what it is.
void refuseCompressedInput(const std::string& firstLine) {
    if (firstLine.compare(0, 2, "\x1f\x8b") == 0) {
        throw ZovekError("ERROR! The input file " + settings.inFile +
                         " is gzip-compressed: decompress it first");
    }
}

void resolveList(const std::string& list, std::vector<std::uint64_t>& indices,
                 const char* notFoundMessage) {
    for (const std::string& name : splitFields(list, ",")) {
        const auto& names = tables.snp_names;
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end()) throw ZovekError(notFoundMessage + name);
        indices.push_back(static_cast<std::uint64_t>(found - names.begin()));
    }
}

}  // namespace

void readInputFile() {
    std::ifstream in(settings.inFile, std::ios::binary);
    if (!in.is_open()) {
        throw ZovekError::withDetail("Unable to open the input file",
                                     openFailureDetail("input file", settings.inFile));
    }
    DataFileParser parser(settings.inFile);
    std::string line;
    if (!readTextLine(in, line)) {
        throw ZovekError("ERROR! The input file " + settings.inFile + " has no header line");
    }
    refuseCompressedInput(line);
    parser.readHeader(line);
    for (std::size_t lineNumber = 2; readTextLine(in, line); ++lineNumber) {
        if (line.empty()) continue;
        parser.readSubject(line, lineNumber);
    }
    if (in.bad()) throw ZovekError("ERROR! Unable to read the input file " + settings.inFile);
    parser.finish();
}

void resolveMarkerLists() {
    if (settings.filterParam) {
        resolveList(settings.filterList, tables.snp_filter_vect,
                    "ERROR! The following column name passed to the -f option was not found: ");
    }
    if (settings.adjustFilterParam) {
        resolveList(settings.adjustFilterList, tables.adjust_filter_vect,
                    "ERROR! The following column name passed to the -a option was not found: ");
    }
}

}  // namespace zovek
