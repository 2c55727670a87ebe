// Packing of the genotype columns into per-code bitsets.
#include "stats/engine/PackedGenotypes.hpp"

namespace zovek {
namespace {

// Whether every code of `column` is missing or a category below `dimension`.
bool packable(const GenotypeColumn& column, std::uint16_t dimension) {
    if (dimension == 0 || dimension > PackedGenotypes::kMaxCodes) return false;
    for (const GenotypeCode code : column) {
        if (code != kMissingGenotype && (code < 0 || code >= dimension)) return false;
    }
    return true;
}

}  // namespace

PackedGenotypes::PackedGenotypes(const InputTables& tables) {
    const std::size_t markerAmount = tables.snp_matrix.size();
    subjects_ = markerAmount == 0 ? 0 : tables.snp_matrix[0].size();
    words_ = (subjects_ + 63) / 64;
    markers_.resize(markerAmount);

    std::size_t slots = 0;
    for (std::size_t m = 0; m < markerAmount; ++m) {
        const GenotypeColumn& column = tables.snp_matrix[m];
        markers_[m].dimension = tables.dimension_vect[m];
        if (column.size() == subjects_ && packable(column, markers_[m].dimension)) {
            markers_[m].slot = slots++;
        }
    }
    bits_.assign(slots * kBitsetsPerMarker * words_, 0);

    for (std::size_t m = 0; m < markerAmount; ++m) {
        MarkerInfo& info = markers_[m];
        if (info.slot == kNoSlot) continue;
        std::uint64_t* markerBits = bits_.data() + info.slot * kBitsetsPerMarker * words_;
        const GenotypeColumn& column = tables.snp_matrix[m];
        for (std::size_t s = 0; s < subjects_; ++s) {
            const std::uint64_t bit = std::uint64_t{1} << (s % 64);
            const GenotypeCode code = column[s];
            if (code == kMissingGenotype) {
                markerBits[2 * words_ + s / 64] |= bit;
                ++info.missingCount;
                continue;
            }
            ++info.codeCounts[code];
            if (code < 2) markerBits[code * words_ + s / 64] |= bit;
        }
    }
}

}  // namespace zovek
