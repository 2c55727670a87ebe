// The codes of a bed marker's kept individuals packed the way the genotype columns hold them,
// two bits a code: with every individual kept, a word of the bed file becomes a word of the
// column by a few bit operations that apply the marker's recoding to 32 genotypes at once.
#pragma once

#include <array>
#include <cstdint>

#include "app/InputTables.hpp"
#include "convert/BedFileReader.hpp"
#include "convert/FamFileReader.hpp"

namespace zovek {

/// Code per bed genotype, as `BedMarkerCoding::code_vect`.
using BedCodes = std::array<GenotypeCode, kBedGenotypes>;

/// The largest of `codes`; -9 when all are missing.
GenotypeCode largestBedCode(const BedCodes& codes);

/// Writes the codes `codes` (0, 1, 2 or missing) of the kept individuals of `fam`, in their
/// order, to `packed`: four to a byte, the first in the lowest bits, the bits past the last
/// zero.
void packBedMarker(const BedMarkerGenotypes& genotypes, const BedCodes& codes, const FamTable& fam,
                   std::uint8_t* packed);

}  // namespace zovek
