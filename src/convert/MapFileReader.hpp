// The PLINK map file: one marker per line, of which only the identifier (second field) is kept.
#pragma once

#include <string>
#include <vector>

namespace zovek {

/// The marker names of `mapFile` in file order. Every non-blank line is a marker line (the
/// PLINK layout has no header line); a line with fewer than two fields ends the conversion.
std::vector<std::string> readMapFile(const std::string& mapFile);

}  // namespace zovek
