// Packing of the genotype columns into per-code bitsets.
#include "stats/engine/PackedGenotypes.hpp"

#include "stats/engine/CodeWords.hpp"

namespace zovek {

PackedGenotypes::PackedGenotypes(const InputTables& tables) {
    const std::size_t markerAmount = tables.snp_matrix.size();
    subjects_ = markerAmount == 0 ? 0 : tables.snp_matrix[0].size();
    words_ = (subjects_ + 63) / 64;
    markers_.resize(markerAmount);

    // A slot for every marker that may be packed; the codes decide as they are packed.
    std::size_t slots = 0;
    for (std::size_t m = 0; m < markerAmount; ++m) {
        markers_[m].dimension = tables.dimension_vect[m];
        const std::uint16_t dimension = markers_[m].dimension;
        if (tables.snp_matrix[m].size() == subjects_ && dimension != 0 && dimension <= kMaxCodes) {
            markers_[m].slot = slots++;
        }
    }
    bits_.assign(slots * kBitsetsPerMarker * words_, 0);

    for (std::size_t m = 0; m < markerAmount; ++m) {
        MarkerInfo& info = markers_[m];
        if (info.slot == kNoSlot) continue;
        std::uint64_t* markerBits = bits_.data() + info.slot * kBitsetsPerMarker * words_;
        const GenotypeColumnView column = tables.snp_matrix[m];
        for (std::size_t w = 0; w < words_; ++w) {
            const CodeWord codes = codeWord(column, w);
            bool outside = codes.wider;
            for (std::uint16_t code = info.dimension; code < kMaxCodes; ++code) {
                outside = outside || codes.code[code] != 0;
            }
            if (outside) {
                info = MarkerInfo{kNoSlot, info.dimension};
                break;
            }
            markerBits[w] = codes.code[0];
            markerBits[words_ + w] = codes.code[1];
            markerBits[2 * words_ + w] = codes.missing;
            for (std::uint16_t code = 0; code < kMaxCodes; ++code) {
                info.codeCounts[code] += static_cast<std::uint64_t>(__builtin_popcountll(codes.code[code]));
            }
            info.missingCount += static_cast<std::uint64_t>(__builtin_popcountll(codes.missing));
        }
    }
}

}  // namespace zovek
