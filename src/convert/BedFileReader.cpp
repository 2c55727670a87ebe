// Header and size checks of a bed file and its marker-by-marker reading.
#include "convert/BedFileReader.hpp"

#include <algorithm>
#include <filesystem>

#include "app/TwoBitFieldCounts.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

constexpr unsigned char kMagic1 = 0x6c;
constexpr unsigned char kMagic2 = 0x1b;
constexpr unsigned char kSnpMajor = 0x01;
constexpr unsigned char kIndividualMajor = 0x00;
constexpr std::uint64_t kHeaderBytes = 3;

/// Bytes of the blocks the file is read in: a few megabytes, a whole marker at least.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

}  // namespace

BedFileReader::BedFileReader(const std::string& bedFile, std::size_t individualAmount,
                             std::size_t markerAmount)
    : in_(bedFile, std::ios::binary),
      path_(bedFile),
      individualAmount_(individualAmount),
      markerBytes_((individualAmount + 3) / 4),
      markersLeft_(markerAmount) {
    if (!in_.is_open()) throw ZovekError("ERROR! Unable to open the bed file");
    // A folder opens like a file on Linux but yields no bytes.
    if (std::filesystem::is_directory(bedFile)) {
        throw ZovekError("ERROR! Unable to read the bed file " + path_);
    }
    const std::string description = "ERROR! The bed file " + path_;

    char header[kHeaderBytes] = {};
    in_.read(header, kHeaderBytes);
    if (in_.bad()) throw ZovekError("ERROR! Unable to read the bed file " + path_);
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(header[k]); };
    const bool magic = static_cast<std::uint64_t>(in_.gcount()) == kHeaderBytes &&
                       byte(0) == kMagic1 && byte(1) == kMagic2;
    if (magic && byte(2) == kIndividualMajor) {
        throw ZovekError(description +
                         " is in individual-major mode; only SNP-major bed files can be converted");
    }
    if (!magic || byte(2) != kSnpMajor) {
        throw ZovekError(description +
                         " does not start with the bytes 0x6c 0x1b 0x01 of a SNP-major bed file");
    }

    // The size check catches a bed file that belongs to another fam or bim file before any
    // genotype is decoded with the wrong individuals.
    in_.seekg(0, std::ios::end);
    const std::uint64_t size = static_cast<std::uint64_t>(in_.tellg());
    const std::uint64_t expected = kHeaderBytes + static_cast<std::uint64_t>(markerAmount) *
                                                      static_cast<std::uint64_t>(markerBytes_);
    if (size != expected) {
        throw ZovekError(description + " has " + std::to_string(size) + " bytes where the " +
                         std::to_string(individualAmount) +
                         " individuals of the fam file and the " + std::to_string(markerAmount) +
                         " markers of the bim file need " + std::to_string(expected));
    }
    in_.seekg(static_cast<std::streamoff>(kHeaderBytes));
}

BedMarkerGenotypes BedFileReader::nextMarker() {
    if (nextInBlock_ == blockMarkers_) {
        blockMarkers_ = std::min(
            markersLeft_,
            std::max<std::size_t>(1, kBlockBytes / std::max<std::size_t>(1, markerBytes_)));
        block_.resize(blockMarkers_ * markerBytes_);
        in_.read(reinterpret_cast<char*>(block_.data()),
                 static_cast<std::streamsize>(block_.size()));
        if (!in_ || blockMarkers_ == 0)
            throw ZovekError("ERROR! Unable to read the bed file " + path_);
        markersLeft_ -= blockMarkers_;
        nextInBlock_ = 0;
    }
    return BedMarkerGenotypes(block_.data() + markerBytes_ * nextInBlock_++, individualAmount_);
}

BedGenotypeCounts BedMarkerGenotypes::counts() const {
    return countTwoBitFields(bytes_, individuals_);
}

}  // namespace zovek
