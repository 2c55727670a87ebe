// The data file, plain or gzip-compressed: a header of column names, then one line per subject
// with the trait field or fields and one genotype code per marker, fields separated by spaces
// only.
#include "app/DataFileReader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/SubjectTableBuilder.hpp"
#include "app/TextFields.hpp"
#include "app/TextLineSource.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

/// The plain subject lines whose codes wait to go into the tables: at most this many lines,
/// holding at most this many codes (a line of more codes goes in alone).
constexpr std::size_t kPendingLines = 512;
constexpr std::size_t kPendingCodes = std::size_t{1} << 24;

bool isDigit(char c) { return static_cast<unsigned>(c - '0') <= 9; }

/// The data file line by line: the header's marker names, then one subject per line. A plain
/// subject line goes from its characters straight to the table builder; any other is split
/// field by field, which gives every fault its message.
///
/// The codes of plain lines go into the tables a block of lines at a time, column by column:
/// a subject's codes would each land in a different column, a cache miss apiece once the
/// columns are many. Only codes the tables accept make a line plain, so a block never holds a
/// fault that a later line's message would overtake; and the block goes in before a line read
/// field by field, so that every column keeps the order of the lines.
class DataFileParser {
public:
    explicit DataFileParser(const std::string& fileName)
        : fileName_(fileName), traitFields_(traitFieldAmount()) {}

    /// Ends the run on a malformed line, with the tab hint when the line holds one.
    [[noreturn]] void failAt(std::size_t lineNumber, const std::string& what) const {
        throw ZovekError("ERROR! In the input file " + fileName_ + ", line " +
                         std::to_string(lineNumber) + ": " + what + tabHint(line_));
    }

    void readHeader(std::string_view line) {
        line_ = line;
        const auto fields = splitFields(std::string(line));
        const std::size_t traits = traitFields_.size();
        if (fields.size() < traits) {
            failAt(1, "the header holds " + std::to_string(fields.size()) +
                          " column names but the trait needs " + std::to_string(traits));
        }
        builder_.emplace(std::vector<std::string>(
            fields.begin() + static_cast<std::ptrdiff_t>(traits), fields.end()));
        markers_ = fields.size() - traits;
        blockLines_ = std::max<std::size_t>(
            1, std::min(kPendingLines, kPendingCodes / std::max<std::size_t>(1, markers_)));
        pendingCodes_.resize(blockLines_ * markers_);
    }

    void readSubject(std::string_view line, std::size_t lineNumber) {
        line_ = line;
        GenotypeCode* const codes = pendingCodes_.data() + pendingLines_ * markers_;
        if (!splitPlainSubjectLine(line, traitFields_, codes, markers_)) {
            addPendingCodes();
            readFieldByField(lineNumber);
            return;
        }
        if (!builder_->addTrait(traitFields_, faultAt(lineNumber))) return;
        ++pendingLines_;
        if (pendingLines_ == blockLines_) addPendingCodes();
    }

    void finish() {
        addPendingCodes();
        builder_->finish("input file " + fileName_);
    }

private:
    FieldFault faultAt(std::size_t lineNumber) const {
        return [this, lineNumber](const std::string& what) { failAt(lineNumber, what); };
    }

    /// Hands the codes of the pending plain lines to the builder. A plain line holds only codes
    /// the tables accept.
    void addPendingCodes() {
        builder_->addValidGenotypeRows(pendingCodes_.data(), pendingLines_);
        pendingLines_ = 0;
    }

    /// Reads the current line field by field, refusing it at its first fault.
    void readFieldByField(std::size_t lineNumber) {
        splitFieldsInto(std::string(line_), fields_);
        const std::vector<std::string>& fields = fields_;
        if (fields.empty()) failAt(lineNumber, "the line holds only spaces");
        const FieldFault fail = faultAt(lineNumber);
        if (!builder_->addTrait(fields, fail)) return;  // missing trait: not a valid subject
        const std::size_t traits = traitFields_.size();
        if (fields.size() != traits + markers_) {
            failAt(lineNumber, std::to_string(fields.size() - traits) +
                                   " genotype fields where the header names " +
                                   std::to_string(markers_) + " markers");
        }
        for (std::size_t k = 0; k < markers_; ++k) {
            const std::string& field = fields[traits + k];
            const auto code = readSigned16(field);
            if (!code) {
                failAt(lineNumber, "the genotype field \"" + quotedField(field) +
                                       "\" is not an integer between -32768 and 32767");
            }
            builder_->addGenotype(k, *code, fail);
        }
    }

    std::string fileName_;
    std::string_view line_;  ///< the line being read, for the messages
    std::optional<SubjectTableBuilder> builder_;
    std::size_t markers_ = 0;
    std::vector<std::string> traitFields_;    ///< of a plain subject line, reused line to line
    std::vector<GenotypeCode> pendingCodes_;  ///< of the pending lines, line after line
    std::size_t blockLines_ = 1;              ///< lines that `pendingCodes_` holds
    std::size_t pendingLines_ = 0;            ///< plain valid subjects whose codes wait
    std::vector<std::string> fields_;         ///< of a line read field by field
};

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

bool splitPlainSubjectLine(std::string_view line, std::vector<std::string>& traitFields,
                           GenotypeCode* codes, std::size_t markers) {
    const char* at = line.data();
    const char* const end = at + line.size();
    const auto skipSpaces = [&] {
        while (at != end && *at == ' ') ++at;
    };
    for (std::string& field : traitFields) {
        skipSpaces();
        if (at == end) return false;
        const void* space = std::memchr(at, ' ', static_cast<std::size_t>(end - at));
        const char* const fieldEnd = space != nullptr ? static_cast<const char*>(space) : end;
        field.assign(at, fieldEnd);
        at = fieldEnd;
    }
    GenotypeCode* code = codes;
    GenotypeCode* const codesEnd = codes + markers;
    while (code != codesEnd) {
        skipSpaces();
        if (at == end) return false;
        // Four one-digit codes, each with one space after it, the usual run of a data file.
        if (codesEnd - code >= 4 && end - at >= 8 &&
            (isDigit(at[0]) & (at[1] == ' ') & isDigit(at[2]) & (at[3] == ' ') &
             isDigit(at[4]) & (at[5] == ' ') & isDigit(at[6]) & (at[7] == ' '))) {
            for (int k = 0; k < 4; ++k) code[k] = static_cast<GenotypeCode>(at[2 * k] - '0');
            code += 4;
            at += 8;
            continue;
        }
        const bool negative = *at == '-';
        if (negative || *at == '+') ++at;
        const char* const digits = at;
        int magnitude = 0;
        for (; at != end && isDigit(*at); ++at) {
            magnitude = magnitude * 10 + (*at - '0');
            if (magnitude > kMaxGenotypeCode) return false;
        }
        if (at == digits || (at != end && *at != ' ')) return false;
        const int value = negative ? -magnitude : magnitude;
        if (value < 0 && value != kMissingGenotype) return false;
        *code++ = static_cast<GenotypeCode>(value);
    }
    skipSpaces();
    return at == end;
}

void readInputFile() {
    TextLineSource source("input file", settings.inFile);
    DataFileParser parser(settings.inFile);
    std::string_view line;
    if (!source.nextLine(line)) {
        throw ZovekError("ERROR! The input file " + settings.inFile + " has no header line");
    }
    parser.readHeader(line);
    while (source.nextLine(line)) {
        if (!line.empty()) parser.readSubject(line, source.lineNumber());
    }
    if (source.readFailed()) {
        throw ZovekError("ERROR! Unable to read the input file " + settings.inFile);
    }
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
