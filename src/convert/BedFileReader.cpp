// Header and size checks of a bed file and its marker-by-marker reading.
#include "convert/BedFileReader.hpp"

#include "app/TwoBitFieldCounts.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

// Maps a bed file, refuses it unless header and size fit the fam and bim counts, then hands it out
// one marker at a time. The constructor sets the offset just past the header; nextMarker returns a
// view at that offset and moves it on by one marker. The view copies no genotypes, so its counts
// are taken from the mapped bytes. The size check is what keeps markerAmount calls within the
// file.
constexpr unsigned char kMagic1 = 0x6c;
constexpr unsigned char kMagic2 = 0x1b;
constexpr unsigned char kSnpMajor = 0x01;
constexpr unsigned char kIndividualMajor = 0x00;
constexpr std::size_t kHeaderBytes = 3;

}  // namespace

// A marker is rounded up to whole bytes: 5 individuals take (5 + 3) / 4 = 2 bytes, so with 10
// markers the file must have 3 + 10 * 2 = 23.
BedFileReader::BedFileReader(const std::string& bedFile, std::size_t individualAmount,
                             std::size_t markerAmount, MappedReading reading)
    : file_(std::make_shared<MappedFile>(bedFile, "bed file", reading)),
      individualAmount_(individualAmount),
      markerBytes_((individualAmount + 3) / 4),
      reading_(reading),
      next_(kHeaderBytes) {
    const std::string description = "ERROR! The bed file " + bedFile;
    const std::uint8_t* const header = file_->data();
    const std::uint64_t size = file_->size();
    // The size is tested first, so the header bytes of a shorter file are not read; the tests of
    // header[2] below rely on `magic` for the same reason.
    const bool magic = size >= kHeaderBytes && header[0] == kMagic1 && header[1] == kMagic2;
    if (magic && header[2] == kIndividualMajor) {
        throw ZovekError(description +
                         " is in individual-major mode; only SNP-major bed files can be converted");
    }
    if (!magic || header[2] != kSnpMajor) {
        throw ZovekError(description +
                         " does not start with the bytes 0x6c 0x1b 0x01 of a SNP-major bed file");
    }

    // The size check catches a bed file that belongs to another fam or bim file before any
    // genotype is decoded with the wrong individuals.
    const std::uint64_t expected = kHeaderBytes + static_cast<std::uint64_t>(markerAmount) *
                                                      static_cast<std::uint64_t>(markerBytes_);
    if (size != expected) {
        throw ZovekError(description + " has " + std::to_string(size) + " bytes where the " +
                         std::to_string(individualAmount) +
                         " individuals of the fam file and the " + std::to_string(markerAmount) +
                         " markers of the bim file need " + std::to_string(expected));
    }
}

BedMarkerGenotypes BedFileReader::nextMarker() {
    // Here next_ is still the start of this marker. In place the call is skipped, since columns go
    // on using the bytes of earlier markers.
    if (reading_ == MappedReading::FrontToBack) file_->readUpTo(next_);
    const BedMarkerGenotypes genotypes(file_->data() + next_, individualAmount_);
    next_ += markerBytes_;
    return genotypes;
}

BedGenotypeCounts BedMarkerGenotypes::counts() const {
    // Takes the number of individuals, not of bytes, because the padding bits of the last byte
    // must not be counted.
    return countTwoBitFields(bytes_, individuals_);
}

}  // namespace zovek
