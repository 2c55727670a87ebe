// The data file: a header of column names, then one line per subject with the trait field or
// fields and one genotype code per marker, fields separated by spaces only.
#include "app/DataFileReader.hpp"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

std::size_t traitColumnCount() {
    switch (settings.dataTypeOption) {
        case DataTypeOption::Survival:
            return 2;
        case DataTypeOption::Multi:
            return settings.traitAmount;
        default:
            return 1;
    }
}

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
        const std::size_t traits = traitColumnCount();
        if (fields.size() < traits) {
            failAt(1, "the header holds " + std::to_string(fields.size()) +
                          " column names but the trait needs " + std::to_string(traits));
        }
        tables.snp_names.assign(fields.begin() + static_cast<std::ptrdiff_t>(traits), fields.end());
    }

    void readSubject(const std::string& line, std::size_t lineNumber) {
        line_ = &line;
        splitFieldsInto(line, fields_);
        const std::vector<std::string>& fields = fields_;
        if (fields.empty()) failAt(lineNumber, "the line holds only spaces");
        const std::size_t traits = traitColumnCount();
        if (!readTrait(fields, traits, lineNumber)) return;  // missing trait: not a valid subject
        const std::size_t markers = tables.snp_names.size();
        if (fields.size() != traits + markers) {
            failAt(lineNumber, std::to_string(fields.size() - traits) +
                                   " genotype fields where the header names " +
                                   std::to_string(markers) + " markers");
        }
        readGenotypes(fields, traits, lineNumber);
    }

    bool anySubject() const { return subjects_ > 0; }

private:
    /// Reads the trait part of a subject line; false when the trait is missing ("NA").
    bool readTrait(const std::vector<std::string>& fields, std::size_t traits,
                   std::size_t lineNumber) {
        const auto missingTraitFields = [&](std::size_t found) {
            failAt(lineNumber, std::to_string(found) + " trait fields where " +
                                   std::to_string(traits) + " are needed");
        };
        const auto real = [&](const std::string& field, const char* what) {
            const auto value = readFiniteReal(field);
            if (!value) {
                failAt(lineNumber,
                       std::string(what) + " \"" + quotedField(field) + "\" is not a real number");
            }
            return *value;
        };
        switch (settings.dataTypeOption) {
            case DataTypeOption::Binary: {
                if (fields[0] == "NA") return false;
                const auto value = readUnsigned16(fields[0]);
                if (!value) {
                    failAt(lineNumber, "the trait field \"" + quotedField(fields[0]) +
                                           "\" is not an integer between 0 and 65535");
                }
                // Counted by value, as the statistics count affected subjects, so that "01"
                // is affected in the totals and in the cells alike.
                if (*value == 1) ++tables.affected_amount;
                tables.binary_diagnostic_vect.push_back(*value);
                break;
            }
            case DataTypeOption::Continuous:
                if (fields[0] == "NA") return false;
                tables.continuous_diagnostic_vect.push_back(real(fields[0], "the trait field"));
                break;
            case DataTypeOption::Survival: {
                if (fields[0] == "NA") return false;
                const double time = real(fields[0], "the time field");
                if (fields.size() < 2) missingTraitFields(fields.size());
                tables.survival_diagnostic_vect.push_back({time, fields[1] == "0"});
                break;
            }
            default: {
                row_.clear();
                for (std::size_t t = 0; t < traits; ++t) {
                    if (t >= fields.size()) missingTraitFields(fields.size());
                    if (fields[t] == "NA") return false;
                    row_.push_back(real(fields[t], "the trait field"));
                }
                tables.multi_diagnostic_matrix.appendRow(row_);
                break;
            }
        }
        return true;
    }

    void readGenotypes(const std::vector<std::string>& fields, std::size_t traits,
                       std::size_t lineNumber) {
        const std::size_t markers = tables.snp_names.size();
        if (subjects_ == 0) {
            tables.snp_matrix.assign(markers, GenotypeColumn());
            tables.dimension_vect.assign(markers, 1);
        }
        for (std::size_t k = 0; k < markers; ++k) {
            const std::string& field = fields[traits + k];
            const auto code = readSigned16(field);
            if (!code) {
                failAt(lineNumber, "the genotype field \"" + quotedField(field) +
                                       "\" is not an integer between -32768 and 32767");
            }
            if (*code < 0 && *code != kMissingGenotype) {
                failAt(lineNumber, "the genotype code " + field + " of marker " +
                                       quotedField(tables.snp_names[k]) +
                                       " is negative; only -9 marks a missing genotype");
            }
            if (*code > kMaxGenotypeCode) {
                failAt(lineNumber, "the genotype code " + field + " of marker " +
                                       quotedField(tables.snp_names[k]) + " is above " +
                                       std::to_string(kMaxGenotypeCode) +
                                       ", the largest code zovek accepts");
            }
            tables.snp_matrix[k].push_back(*code);
            if (*code >= tables.dimension_vect[k]) {
                tables.dimension_vect[k] = static_cast<std::uint16_t>(*code + 1);
            }
        }
        ++subjects_;
    }

    std::string fileName_;
    const std::string* line_ = nullptr;  ///< the line being read, for the messages
    std::size_t subjects_ = 0;
    std::vector<std::string> fields_;  ///< of the current subject line, reused line to line
    std::vector<double> row_;
};

/// Puts the survival subjects in ascending order of time, each keeping its genotypes. The sort
/// is stable so that subjects with equal times keep their file order: the permutations start
/// from this order, so their counts must not depend on the sort.
void sortSurvivalSubjects() {
    auto& survival = tables.survival_diagnostic_vect;
    std::vector<std::size_t> order(survival.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return survival[a].time < survival[b].time;
    });
    std::vector<SurvivalObject> sorted;
    sorted.reserve(order.size());
    for (std::size_t k : order) sorted.push_back(survival[k]);
    survival.swap(sorted);
    GenotypeColumn column;
    for (auto& codes : tables.snp_matrix) {
        column.clear();
        for (std::size_t k : order) column.push_back(codes[k]);
        codes.swap(column);
    }
}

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

    if (settings.dataTypeOption == DataTypeOption::Multi) {
        tables.multi_diagnostic_matrix = MultiTraitMatrix(settings.traitAmount);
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
    if (!parser.anySubject()) {
        throw ZovekError("ERROR! The input file " + settings.inFile + " holds no valid subject");
    }

    tables.unaffected_amount = tables.binary_diagnostic_vect.size() - tables.affected_amount;
    if (settings.dataTypeOption == DataTypeOption::Survival) sortSurvivalSubjects();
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
