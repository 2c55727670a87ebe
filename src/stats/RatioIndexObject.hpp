// Ranking records of the "HLO-RANKING" labelling: a cell with its ranking score.
#pragma once

#include <cstddef>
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

/// The ranking record of cell `cell` (row after row) of a table with `cols` columns.
template <typename Record>
Record ratioIndexOfCell(double ratio, std::size_t cell, std::uint16_t cols);

template <>
inline RatioIndex1DObject ratioIndexOfCell(double ratio, std::size_t cell, std::uint16_t) {
    return RatioIndex1DObject{ratio, static_cast<std::uint16_t>(cell)};
}

template <>
inline RatioIndex2DObject ratioIndexOfCell(double ratio, std::size_t cell, std::uint16_t cols) {
    return RatioIndex2DObject{ratio, static_cast<std::uint16_t>(cell / cols),
                              static_cast<std::uint16_t>(cell % cols)};
}

/// The cell (row after row) that a ranking record names.
inline std::size_t cellOf(const RatioIndex1DObject& record, std::uint16_t) { return record.i; }
inline std::size_t cellOf(const RatioIndex2DObject& record, std::uint16_t cols) {
    return static_cast<std::size_t>(record.i) * cols + record.j;
}

/// Stable insertion sort by descending ratio: tied cells keep their cell order, the same order
/// as std::stable_sort without the buffer it allocates; ranked lists hold a handful of cells.
template <typename Record>
void sortByDescendingRatio(Record* records, std::size_t count) {
    for (std::size_t k = 1; k < count; ++k) {
        const Record moving = records[k];
        std::size_t place = k;
        while (place > 0 && moving.ratio > records[place - 1].ratio) {
            records[place] = records[place - 1];
            --place;
        }
        records[place] = moving;
    }
}

}  // namespace zovek
