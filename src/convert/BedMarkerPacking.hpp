// The codes of a bed marker's kept individuals packed the way the genotype columns hold them,
// two bits a code: with every individual kept, a byte of the bed file becomes a byte of the
// column through one table of the marker's recoding.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "convert/BedFileReader.hpp"
#include "convert/FamFileReader.hpp"

namespace zovek {

/// Code per bed genotype, as `BedMarkerCoding::code_vect`.
using BedCodes = std::array<GenotypeCode, kBedGenotypes>;

/// The largest of `codes`; -9 when all are missing.
GenotypeCode largestBedCode(const BedCodes& codes);

class BedMarkerPacking {
  public:
    /// The codes (0, 1, 2 or missing) of the kept individuals of `fam`, in their order, four to
    /// a byte, the bits past the last one zero. Valid until the next call.
    const std::vector<std::uint8_t>& pack(const BedMarkerGenotypes& genotypes,
                                          const BedCodes& codes, const FamTable& fam);

  private:
    /// Makes `byteTable_` recode by `codes`; most markers share the recoding of the one before.
    void recodeBy(const BedCodes& codes);

    BedCodes tableCodes_{};
    bool hasTable_ = false;
    std::array<std::uint8_t, 256> byteTable_{};  ///< column byte per bed byte
    std::vector<std::uint8_t> packed_;
};

}  // namespace zovek
