// The phenotype column of PLINK pedigree and family files: which individuals are dropped for a
// missing phenotype, and the trait text the data file gets for the others.
#pragma once

#include <string>
#include <string_view>

#include "app/RunSettings.hpp"

namespace zovek {

/// True for a phenotype starting with "N" or "n", as PLINK writes missing continuous values
/// (NA, nan): the individual is left out of the conversion. `phenotype` is not empty.
bool isDroppedPhenotype(std::string_view phenotype);

/// The trait text of a kept individual. Binary phenotypes are PLINK's 1 (unaffected) and 2
/// (affected), written as 0 and 1; any other binary phenotype throws ZovekError. Continuous
/// phenotypes are kept as written, a -9 included.
std::string traitText(std::string_view phenotype, DataTypeOption dataTypeOption);

}  // namespace zovek
