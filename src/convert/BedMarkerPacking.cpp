// Byte-table recoding of a bed marker into a packed genotype column.
#include "convert/BedMarkerPacking.hpp"

#include <algorithm>
#include <stdexcept>

namespace zovek {

GenotypeCode largestBedCode(const BedCodes& codes) {
    return *std::max_element(codes.begin(), codes.end());
}

void BedMarkerPacking::recodeBy(const BedCodes& codes) {
    if (hasTable_ && codes == tableCodes_) return;
    for (std::size_t byte = 0; byte < byteTable_.size(); ++byte) {
        unsigned recoded = 0;
        for (unsigned field = 0; field < kPackedPerByte; ++field) {
            recoded |= unsigned{packedValue(codes[(byte >> (2 * field)) & 3])} << (2 * field);
        }
        byteTable_[byte] = static_cast<std::uint8_t>(recoded);
    }
    tableCodes_ = codes;
    hasTable_ = true;
}

const std::vector<std::uint8_t>& BedMarkerPacking::pack(const BedMarkerGenotypes& genotypes,
                                                        const BedCodes& codes,
                                                        const FamTable& fam) {
    // Two alleles make at most three genotypes: the codes 0 to 2.
    if (largestBedCode(codes) > kLargestPackedCode) {
        throw std::logic_error("a bed marker has a code above 2");
    }
    const std::size_t kept = fam.keptAmount();
    packed_.assign(packedBytes(kept), 0);
    if (fam.dropped_vect.empty()) {
        recodeBy(codes);
        const std::uint8_t* bytes = genotypes.bytes();
        for (std::size_t b = 0; b < packed_.size(); ++b) packed_[b] = byteTable_[bytes[b]];
        if (kept % kPackedPerByte != 0) {
            packed_.back() &= static_cast<std::uint8_t>((1u << (2 * (kept % kPackedPerByte))) - 1);
        }
        return packed_;
    }
    for (std::size_t k = 0; k < kept; ++k) {
        const auto genotype = static_cast<std::size_t>(genotypes[fam.kept_vect[k]]);
        packed_[k / kPackedPerByte] = static_cast<std::uint8_t>(
            packed_[k / kPackedPerByte] | packedValue(codes[genotype]) << (2 * (k % kPackedPerByte)));
    }
    return packed_;
}

}  // namespace zovek
