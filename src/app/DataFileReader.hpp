// Reading of the input data file into the process-wide input tables, and resolution of the
// "-f" and "-a" marker name lists into marker indices.
#pragma once

namespace zovek {

/// Reads `settings.inFile` for `settings.dataTypeOption` into `tables`. Throws ZovekError
/// naming the file and line for every malformed line.
void readInputFile();

/// Resolves `settings.filterList` and `settings.adjustFilterList` (when given) against
/// `tables.snp_names`, "-f" first.
void resolveMarkerLists();

}  // namespace zovek
