// Recoding of a bed marker's genotypes and their packing into a genotype column.
#include "convert/BedMarkerPacking.hpp"

#include <algorithm>
#include <stdexcept>

namespace zovek {

// Turns a marker's code per bed genotype into a recoding and applies it to the kept individuals.
// packBedMarker recodes whole bytes when nobody is dropped, and otherwise places the codes one by
// one.
GenotypeCode largestBedCode(const BedCodes& codes) {
    return *std::max_element(codes.begin(), codes.end());
}

PackedRecoding bedRecoding(const BedCodes& codes) {
    // Two alleles make at most three genotypes: the codes 0 to 2.
    if (largestBedCode(codes) > kLargestPackedCode) {
        throw std::logic_error("a bed marker has a code above 2");
    }
    std::uint8_t values[kBedGenotypes];
    for (std::size_t g = 0; g < kBedGenotypes; ++g) values[g] = packedValue(codes[g]);
    return PackedRecoding(values);
}

void packBedMarker(const BedMarkerGenotypes& genotypes, const BedCodes& codes, const FamTable& fam,
                   std::uint8_t* packed) {
    const PackedRecoding recoding = bedRecoding(codes);
    const std::size_t kept = fam.keptAmount();
    // With nobody dropped, input and output positions coincide.
    if (fam.dropped_vect.empty()) {
        recodePackedBytes(genotypes.bytes(), kept, recoding, packed);
        return;
    }
    // The loop only ORs bits in, so the bytes must start at zero.
    std::fill(packed, packed + packedBytes(kept), std::uint8_t{0});
    // If individual 1 of 0 to 5 is dropped, k = 4 reads individual 5 and fills the lowest two bits
    // of byte 1.
    for (std::size_t k = 0; k < kept; ++k) {
        const auto genotype = static_cast<unsigned>(genotypes[fam.kept_vect[k]]);
        packed[k / kPackedPerByte] = static_cast<std::uint8_t>(
            packed[k / kPackedPerByte] | recoding.value(genotype) << (2 * (k % kPackedPerByte)));
    }
}

}  // namespace zovek
