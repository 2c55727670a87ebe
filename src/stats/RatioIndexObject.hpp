// Ranking records of the "HLO-RANKING" labelling: a cell with its ranking score.
#pragma once

#include <cstdint>

namespace zovek {

struct RatioIndex1DObject {
    double ratio;
    std::uint16_t i;  ///< cell index (genotype code)
};

struct RatioIndex2DObject {
    double ratio;
    std::uint16_t i;  ///< row: code at the first marker
    std::uint16_t j;  ///< column: code at the second marker
};

/// Ranked lists are ordered by descending score.
inline bool compareRatioIndex1DObjects(const RatioIndex1DObject& a, const RatioIndex1DObject& b) {
    return a.ratio > b.ratio;
}
inline bool compareRatioIndex2DObjects(const RatioIndex2DObject& a, const RatioIndex2DObject& b) {
    return a.ratio > b.ratio;
}

}  // namespace zovek
