// The genotype file (.bed) of a PLINK binary fileset in SNP-major mode: three magic bytes, then
// per marker the two-bit genotypes of all individuals, four to a byte, the first individual in
// the lowest two bits, each marker starting on a new byte. The file is read in large blocks and
// handed out marker by marker, as stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zovek {

/// The two-bit genotypes of a bed file; homozygotes are named by the bim allele they carry.
enum class BedGenotype : std::uint8_t {
    HomozygousAllele1 = 0,
    Missing = 1,
    Heterozygous = 2,
    HomozygousAllele2 = 3,
};

constexpr std::size_t kBedGenotypes = 4;
/// Individuals per bed genotype, indexed by its two-bit value.
using BedGenotypeCounts = std::array<std::uint64_t, kBedGenotypes>;

/// The genotypes of one marker as the bed file stores them, four individuals to a byte.
class BedMarkerGenotypes {
  public:
    BedMarkerGenotypes(const std::uint8_t* bytes, std::size_t individuals)
        : bytes_(bytes), individuals_(individuals) {}

    std::size_t individuals() const { return individuals_; }
    /// `(individuals() + 3) / 4` bytes; the bits past the last individual may hold anything.
    const std::uint8_t* bytes() const { return bytes_; }

    BedGenotype operator[](std::size_t individual) const {
        return static_cast<BedGenotype>((bytes_[individual / 4] >> (2 * (individual % 4))) & 3u);
    }

    /// The individuals of each genotype, counted a word of 32 at a time.
    BedGenotypeCounts counts() const;

  private:
    const std::uint8_t* bytes_;
    std::size_t individuals_;
};

class BedFileReader {
  public:
    /// Opens `bedFile` and checks that it is a SNP-major bed file of exactly the size that
    /// `individualAmount` individuals and `markerAmount` markers need; throws ZovekError naming
    /// the file otherwise.
    BedFileReader(const std::string& bedFile, std::size_t individualAmount,
                  std::size_t markerAmount);

    /// Reads the next marker. Throws ZovekError if the file cannot be read. The genotypes stay
    /// valid until the next call.
    BedMarkerGenotypes nextMarker();

  private:
    std::ifstream in_;
    std::string path_;
    std::size_t individualAmount_;
    std::size_t markerBytes_;
    std::size_t markersLeft_;          ///< not yet read from the file
    std::vector<std::uint8_t> block_;  ///< markers as stored, read in one go
    std::size_t blockMarkers_ = 0;     ///< markers in `block_`
    std::size_t nextInBlock_ = 0;      ///< the next of them to hand out
};

}  // namespace zovek
