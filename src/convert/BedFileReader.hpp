// The genotype file (.bed) of a PLINK binary fileset in SNP-major mode: three magic bytes, then
// per marker the two-bit genotypes of all individuals, four to a byte, the first individual in
// the lowest two bits, each marker starting on a new byte. The file is read marker by marker.
#pragma once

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

class BedFileReader {
  public:
    /// Opens `bedFile` and checks that it is a SNP-major bed file of exactly the size that
    /// `individualAmount` individuals and `markerAmount` markers need; throws ZovekError naming
    /// the file otherwise.
    BedFileReader(const std::string& bedFile, std::size_t individualAmount,
                  std::size_t markerAmount);

    /// Reads the next marker: its genotype per individual, in fam order. Throws ZovekError if
    /// the file cannot be read. The returned genotypes stay valid until the next call.
    const std::vector<BedGenotype>& nextMarker();

  private:
    std::ifstream in_;
    std::string path_;
    std::size_t individualAmount_;
    std::vector<std::uint8_t> packed_;        ///< one marker as stored
    std::vector<BedGenotype> genotype_vect_;  ///< the same marker, one genotype per individual
};

}  // namespace zovek
