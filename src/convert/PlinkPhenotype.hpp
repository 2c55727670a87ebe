// The phenotype column of PLINK pedigree and family files: which phenotypes PLINK reads as
// missing, whose individuals are left out, and the trait text the others get. The conversions
// and the analysis of a PLINK fileset read phenotypes through these functions alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/RunSettings.hpp"

namespace zovek {

class PlinkLineReader;

/// True for a phenotype PLINK reads as missing: the empty text, any text starting with "N" or
/// "n" (NA, nan), "-9", and for binary data also "0". Continuous data keep "0" as a value.
bool isMissingPhenotype(std::string_view phenotype, DataTypeOption dataTypeOption);

/// The trait text of a phenotype that is not missing. Binary phenotypes are PLINK's 1
/// (unaffected) and 2 (affected), written as "0" and "1"; any other binary phenotype gives
/// std::nullopt, and the caller ends the run with a message naming the place of the phenotype
/// and `binaryPhenotypeFault`. Continuous phenotypes are kept as written.
std::optional<std::string> traitText(std::string_view phenotype, DataTypeOption dataTypeOption);

/// The fault of a binary phenotype that is neither missing nor 1 or 2, with the phenotype
/// quoted: `the binary phenotype "3" is not 1 (unaffected), 2 (affected) or missing (0, -9,
/// NA)`.
std::string binaryPhenotypeFault(std::string_view phenotype);

/// The trait text of the individual `family` `individual` whose phenotype stands on the current
/// line of `reader` (a ped or fam file), or std::nullopt when the phenotype is missing. Throws
/// ZovekError naming the file, the line, the individual and the phenotype when it is improper.
std::optional<std::string> lineTrait(const PlinkLineReader& reader, std::string_view family,
                                     std::string_view individual, std::string_view phenotype,
                                     DataTypeOption dataTypeOption);

}  // namespace zovek
