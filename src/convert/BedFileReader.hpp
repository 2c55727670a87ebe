// The genotype file (.bed) of a PLINK binary fileset in SNP-major mode: three magic bytes, then
// per marker the two-bit genotypes of all individuals, four to a byte, the first individual in
// the lowest two bits, each marker starting on a new byte. The file is mapped into memory and
// handed out marker by marker, as stored: read front to back, or kept in place for columns
// that refer to its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/MappedFile.hpp"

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
                  std::size_t markerAmount, MappedReading reading = MappedReading::FrontToBack);

    /// The next marker. Its genotypes stay valid until the next call (`FrontToBack`), or for
    /// as long as `file()` is held (`InPlace`).
    BedMarkerGenotypes nextMarker();

    /// The mapped file, which holds the bytes of every marker handed out.
    std::shared_ptr<const void> file() const { return file_; }

  private:
    std::shared_ptr<MappedFile> file_;
    std::size_t individualAmount_;
    std::size_t markerBytes_;
    MappedReading reading_;
    std::size_t next_ = 0;  ///< offset of the next marker
};

}  // namespace zovek
