// Header and size checks of a bed file and its marker-by-marker reading.
#include "convert/BedFileReader.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>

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

/// Bit 0 of every two-bit field.
constexpr std::uint64_t kFieldLow = 0x5555555555555555u;
/// Words whose byte sums (at most four a word) fit a byte.
constexpr std::size_t kCountRound = 63;

/// The set bits of every byte of `fields`, whose bits are all bit 0 of a two-bit field.
std::uint64_t byteCounts(std::uint64_t fields) {
    const std::uint64_t nibbles = (fields & 0x3333333333333333u) + (fields >> 2 & 0x3333333333333333u);
    return (nibbles & 0x0F0F0F0F0F0F0F0Fu) + (nibbles >> 4 & 0x0F0F0F0F0F0F0F0Fu);
}

/// The sum of the eight bytes of `counts`.
std::uint64_t sumOfBytes(std::uint64_t counts) {
    counts = (counts & 0x00FF00FF00FF00FFu) + (counts >> 8 & 0x00FF00FF00FF00FFu);
    return (counts * 0x0001000100010001u) >> 48;
}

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
        blockMarkers_ = std::min(markersLeft_, std::max<std::size_t>(1, kBlockBytes / std::max<std::size_t>(1, markerBytes_)));
        block_.resize(blockMarkers_ * markerBytes_);
        in_.read(reinterpret_cast<char*>(block_.data()), static_cast<std::streamsize>(block_.size()));
        if (!in_ || blockMarkers_ == 0) throw ZovekError("ERROR! Unable to read the bed file " + path_);
        markersLeft_ -= blockMarkers_;
        nextInBlock_ = 0;
    }
    return BedMarkerGenotypes(block_.data() + markerBytes_ * nextInBlock_++, individualAmount_);
}

BedGenotypeCounts BedMarkerGenotypes::counts() const {
    // Bit-parallel, 32 individuals a word, without a bit-count instruction, which not every
    // processor has: the individuals whose low bit is set (missing and the second
    // homozygote), whose high bit is set (heterozygote and second homozygote) and both.
    const std::size_t words = individuals_ / 32;
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint64_t both = 0;
    for (std::size_t first = 0; first < words; first += kCountRound) {
        const std::size_t last = std::min(words, first + kCountRound);
        std::uint64_t lowBytes = 0;
        std::uint64_t highBytes = 0;
        std::uint64_t bothBytes = 0;
        for (std::size_t w = first; w < last; ++w) {
            std::uint64_t word;
            std::memcpy(&word, bytes_ + 8 * w, sizeof word);
            const std::uint64_t lowBits = word & kFieldLow;
            const std::uint64_t highBits = word >> 1 & kFieldLow;
            lowBytes += byteCounts(lowBits);
            highBytes += byteCounts(highBits);
            bothBytes += byteCounts(lowBits & highBits);
        }
        low += sumOfBytes(lowBytes);
        high += sumOfBytes(highBytes);
        both += sumOfBytes(bothBytes);
    }
    BedGenotypeCounts counts{};
    for (std::size_t individual = 32 * words; individual < individuals_; ++individual) {
        ++counts[static_cast<std::size_t>((*this)[individual])];
    }
    counts[static_cast<std::size_t>(BedGenotype::HomozygousAllele2)] += both;
    counts[static_cast<std::size_t>(BedGenotype::Missing)] += low - both;
    counts[static_cast<std::size_t>(BedGenotype::Heterozygous)] += high - both;
    counts[static_cast<std::size_t>(BedGenotype::HomozygousAllele1)] += 32 * words - low - high + both;
    return counts;
}

}  // namespace zovek
