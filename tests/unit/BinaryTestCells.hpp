// Test support: binary cell summaries written as lists of (unaffected, affected) counts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "stats/BinaryCellCounts.hpp"

namespace zovek {

/// (unaffected, affected) counts of the cells, row by row.
using BinaryTestCounts = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

/// A cell summary with the given counts; the totals are their sums.
inline BinaryCellCounts makeTestCells(std::uint16_t rows, std::uint16_t cols,
                                      const BinaryTestCounts& counts) {
    std::uint64_t affected = 0, unaffected = 0;
    for (const auto& c : counts) {
        unaffected += c.first;
        affected += c.second;
    }
    BinaryCellCounts cells(rows, cols, affected, unaffected);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        cells.unaffected_subjects[k] = counts[k].first;
        cells.affected_subjects[k] = counts[k].second;
    }
    return cells;
}

}  // namespace zovek
