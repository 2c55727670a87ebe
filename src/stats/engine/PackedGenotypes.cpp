// Packing of the genotype columns into per-code bitsets.
#include "stats/engine/PackedGenotypes.hpp"

#include "app/TwoBitFieldCounts.hpp"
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
    // Every word of a slot is written below; a slot whose marker turns out not to be packed
    // is never read.
    bits_ = allocateLargePages<std::uint64_t>(slots * kBitsetsPerMarker * words_);

    for (std::size_t m = 0; m < markerAmount; ++m) {
        MarkerInfo& info = markers_[m];
        if (info.slot == kNoSlot) continue;
        std::uint64_t* markerBits = bits_.get() + info.slot * kBitsetsPerMarker * words_;
        const GenotypeColumnView column = tables.snp_matrix[m];
        bool outside = false;
        forEachCodeWord(column, [&](std::size_t w, const CodeWord& codes) {
            outside = outside || !codesWithin(codes, info.dimension);
            markerBits[w] = codes.code[0];
            markerBits[words_ + w] = codes.code[1];
            markerBits[2 * words_ + w] = codes.missing;
        });
        if (outside) {
            info = MarkerInfo{kNoSlot, info.dimension};
            continue;
        }
        // A packed column's stored two-bit values are counted and recoded, the packed value
        // being the code, 3 for a missing genotype; a wide column with codes below 3 is
        // counted code by code.
        if (column.isPacked()) {
            const auto stored = countTwoBitFields(column.packedData(), subjects_);
            std::uint64_t counts[kPackedPerByte] = {};
            for (unsigned v = 0; v < kPackedPerByte; ++v) {
                counts[column.recoding().value(v)] += stored[v];
            }
            for (std::uint16_t code = 0; code < kMaxCodes; ++code) {
                info.codeCounts[code] = counts[code];
            }
            info.missingCount = counts[kPackedMissing];
        } else {
            for (const GenotypeCode code : column) {
                if (code == kMissingGenotype) {
                    ++info.missingCount;
                } else {
                    ++info.codeCounts[code];
                }
            }
        }
    }
}

}  // namespace zovek
