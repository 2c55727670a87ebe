// Reading of the input data file into the process-wide input tables, and resolution of the
// "-f" and "-a" marker name lists into marker indices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

/// Reads `settings.inFile`, plain or gzip-compressed text, for `settings.dataTypeOption` into
/// `tables`. Throws ZovekError naming the file and line for every malformed line.
void readInputFile();

/// Splits a plain subject line: exactly `traitFields.size()` trait fields, kept as text, then
/// `markers` genotype fields into `codes`, all separated by runs of spaces, each genotype field
/// an optional sign and decimal digits (as `readSigned16` reads them) whose value is a code the
/// tables accept, -9 or 0 to 254. False on any other line, which the reader then splits field
/// by field to refuse it with the message of its first fault, or to skip it for its missing
/// trait; `traitFields` and `codes` hold nothing of use then.
bool splitPlainSubjectLine(std::string_view line, std::vector<std::string>& traitFields,
                           GenotypeCode* codes, std::size_t markers);

/// Resolves `settings.filterList` and `settings.adjustFilterList` (when given) against
/// `tables.snp_names`, "-f" first.
void resolveMarkerLists();

}  // namespace zovek
