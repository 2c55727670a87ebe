// The codes of a bed marker's kept individuals as a packed genotype column: the marker's
// recoding of the bed genotypes into packed values, which a column lying in place in the bed
// file's bytes reads through, and the packing of the kept individuals' codes into a column of
// its own, a word of 32 genotypes at a time when every individual is kept.
#pragma once

#include <array>
#include <cstdint>

#include "app/GenotypeMatrix.hpp"
#include "app/InputTables.hpp"
#include "convert/BedFileReader.hpp"
#include "convert/FamFileReader.hpp"

namespace zovek {

/// Code per bed genotype, as `BedMarkerCoding::code_vect`.
using BedCodes = std::array<GenotypeCode, kBedGenotypes>;

/// The largest of `codes`; -9 when all are missing.
GenotypeCode largestBedCode(const BedCodes& codes);

/// The recoding of the bed genotypes into the packed values of `codes` (0, 1, 2 or missing).
PackedRecoding bedRecoding(const BedCodes& codes);

/// Writes the codes `codes` (0, 1, 2 or missing) of the kept individuals of `fam`, in their
/// order, to `packed`: four to a byte, the first in the lowest bits, the bits past the last
/// zero.
void packBedMarker(const BedMarkerGenotypes& genotypes, const BedCodes& codes, const FamTable& fam,
                   std::uint8_t* packed);

}  // namespace zovek
