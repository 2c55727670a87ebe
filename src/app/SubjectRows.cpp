// Reading of the extra subject fields of a run, and their matching to the subjects.
#include "app/SubjectRows.hpp"

#include <algorithm>
#include <stdexcept>

#include "app/TextFields.hpp"
#include "app/TextLineSource.hpp"
#include "app/ZovekError.hpp"
#include "convert/PlinkLineReader.hpp"

namespace zovek {

namespace {

/// The values of the named columns, or of the first `amount` ones, of a row of `fields`.
std::vector<std::string_view> pickedValues(const std::vector<std::string>& fields,
                                           const std::vector<std::size_t>& columns) {
    // The views point into `fields`, so they hold only until the next line is split into it.
    // Values come in the order of `columns`, not of the file, and each column must lie within the
    // row.
    std::vector<std::string_view> values;
    for (const std::size_t column : columns) values.push_back(fields[column]);
    return values;
}

}  // namespace

SubjectRows SubjectRows::readLines(const std::string& path, const std::string& kind,
                                   const SubjectColumns& wanted, const ValueReader& readValues) {
    SubjectRows rows;
    rows.description_ = kind + " file " + path;
    TextLineSource source(kind + " file", path);
    std::string_view line;
    std::vector<std::string> fields;
    // Names the line read last, so a fault has to be reported before the next one is fetched. It
    // always throws, and the code after each call relies on that.
    const auto fail = [&](const std::string& what) {
        throw ZovekError("ERROR! In the " + rows.description_ + ", line " +
                         std::to_string(source.lineNumber()) + ": " + what);
    };
    std::vector<std::size_t> columns;
    std::size_t width = wanted.amount;  // the fields of every row
    if (!wanted.names.empty()) {
        if (!source.nextLine(line)) {
            throw ZovekError("ERROR! The " + rows.description_ + " has no header line");
        }
        splitFieldsInto(std::string(line), fields, " \t");
        // Names are matched exactly, and a name the header repeats stands for its first column.
        // With the header "ID AGE SEX", asking for SEX gives column 2.
        for (const std::string& name : wanted.names) {
            const auto found = std::find(fields.begin(), fields.end(), name);
            if (found == fields.end()) fail("the header has no column " + quotedField(name));
            columns.push_back(static_cast<std::size_t>(found - fields.begin()));
        }
        // Rows must be as wide as the whole header, not just as the columns asked for, so that a
        // missing field cannot shift the others unnoticed.
        width = fields.size();
        rows.firstRowLine_ = 2;
    } else {
        for (std::size_t k = 0; k < wanted.amount; ++k) columns.push_back(k);
    }
    // Every line is a row, a blank one too: a row the file skipped would shift every later
    // subject onto the fields of the next.
    while (source.nextLine(line)) {
        splitFieldsInto(std::string(line), fields, " \t");
        // Checked before the values are picked, because `pickedValues` indexes the fields without
        // a bounds check.
        if (fields.size() != width) {
            fail(std::to_string(fields.size()) + " fields where " +
                 (wanted.names.empty() ? "each line holds " : "the header names ") +
                 std::to_string(width));
        }
        rows.byLine_.push_back(readValues(pickedValues(fields, columns), fail));
    }
    // The loop ends on a read error just as at the end of the file; without this test a partly
    // read file would pass for a complete one.
    if (source.readFailed()) throw ZovekError("ERROR! Unable to read the " + rows.description_);
    return rows;
}

SubjectRows SubjectRows::readPlink(const std::string& path, const std::string& kind,
                                   const SubjectColumns& columns, const ValueReader& readValues) {
    SubjectRows rows;
    // The inner lambda adapts the reader's own fault reporter to the one-argument form, so the
    // same `readValues` serves both kinds of file.
    rows.byIds_ = PlinkSubjectFile::read(
        path, kind, columns,
        [&](const std::vector<std::string_view>& values, const PlinkLineReader& reader) {
            return readValues(values, [&](const std::string& what) { reader.fail(what); });
        });
    rows.description_ = rows.byIds_->description();
    return rows;
}

// The reference points into this object, so it must not outlive it. `fail` is expected to throw;
// the `logic_error` after it stops a reporter that returns from leading to a row that does not
// exist.
const std::vector<std::string>& SubjectRows::rowOf(
    const SubjectRef& subject, const std::function<void(const std::string&)>& fail) const {
    if (!byIds_) {
        if (subject.line < byLine_.size()) return byLine_[subject.line];
        // The last line of the file: with a header and 3 rows, 2 + 3 - 1 = 4.
        fail("the " + description_ + " ends at line " +
             std::to_string(firstRowLine_ + byLine_.size() - 1) + ", before this subject line");
        throw std::logic_error("a fault reporter returned");
    }
    // A null `family` selects the lookup by individual ID alone. `individual` is dereferenced
    // either way, so it must be set whenever the rows go by IDs.
    const std::vector<std::string>* row =
        subject.family != nullptr ? byIds_->fieldsOf(*subject.family, *subject.individual)
                                  : byIds_->fieldsOfIndividual(*subject.individual);
    if (row == nullptr) {
        fail("the " + description_ + " does not list this subject");
        throw std::logic_error("a fault reporter returned");
    }
    return *row;
}

void SubjectRows::checkNoRowBeyond(std::size_t lines, const std::string& inFile) const {
    if (byIds_ || byLine_.size() <= lines) return;
    throw ZovekError("ERROR! In the " + description_ + ", line " +
                     std::to_string(firstRowLine_ + lines) + ": a row beyond the " +
                     std::to_string(lines) + " subject lines of the input file " + inFile);
}

}  // namespace zovek
