// Header and size checks of a bed file and its marker-by-marker reading.
#include "convert/BedFileReader.hpp"

#include <array>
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

using UnpackedByte = std::array<BedGenotype, 4>;

/// The four genotypes of every byte value, the lowest two bits first.
constexpr std::array<UnpackedByte, 256> unpackedBytes() {
    std::array<UnpackedByte, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        for (std::size_t pair = 0; pair < 4; ++pair) {
            table[byte][pair] = static_cast<BedGenotype>((byte >> (2 * pair)) & 3);
        }
    }
    return table;
}

constexpr std::array<UnpackedByte, 256> kUnpackedBytes = unpackedBytes();

}  // namespace

BedFileReader::BedFileReader(const std::string& bedFile, std::size_t individualAmount,
                             std::size_t markerAmount)
    : in_(bedFile, std::ios::binary),
      path_(bedFile),
      individualAmount_(individualAmount),
      packed_((individualAmount + 3) / 4) {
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
                                                      static_cast<std::uint64_t>(packed_.size());
    if (size != expected) {
        throw ZovekError(description + " has " + std::to_string(size) + " bytes where the " +
                         std::to_string(individualAmount) +
                         " individuals of the fam file and the " + std::to_string(markerAmount) +
                         " markers of the bim file need " + std::to_string(expected));
    }
    in_.seekg(static_cast<std::streamoff>(kHeaderBytes));
}

const std::vector<BedGenotype>& BedFileReader::nextMarker() {
    in_.read(reinterpret_cast<char*>(packed_.data()), static_cast<std::streamsize>(packed_.size()));
    if (!in_) throw ZovekError("ERROR! Unable to read the bed file " + path_);
    // Every byte unpacks into four genotypes; those of the padding bits of the last byte are
    // cut off again.
    genotype_vect_.resize(4 * packed_.size());
    for (std::size_t k = 0; k < packed_.size(); ++k) {
        std::memcpy(&genotype_vect_[4 * k], kUnpackedBytes[packed_[k]].data(),
                    sizeof(UnpackedByte));
    }
    genotype_vect_.resize(individualAmount_);
    return genotype_vect_;
}

}  // namespace zovek
