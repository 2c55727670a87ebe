// H/L/O labels of binary genotype cells: per-cell chi-square tests against the rest of the
// subjects, the comparison with the overall ratio, and the pooling of the labelled cells.
#pragma once

#include <cstdint>

#include "stats/BinaryCellCounts.hpp"
#include "stats/SmallBuffer.hpp"

namespace zovek {

/// One label per cell, in the order of the cell summary.
using BinaryLabels = SmallBuffer<char, kSmallCells>;

/// Label of a cell (u unaffected, f affected) tested against the rest (uRest, fRest): 'O' when
/// either side holds fewer than `minGroupSize` subjects or the chi-square stays below
/// `criticalValue`, else 'H' for higher odds of being affected than the rest, 'L' otherwise.
char labelCellAgainstRest(std::uint64_t u, std::uint64_t f, std::uint64_t uRest,
                          std::uint64_t fRest, std::uint16_t minGroupSize, double criticalValue);

/// "ONE-CELL-APPROACH": every cell tested against all other subjects of the call.
BinaryLabels labelByOneCellApproach(const BinaryCellCounts& cells, std::uint16_t minGroupSize,
                                    double criticalValue);

/// "KIV-LIKE-MODE": 'H' when a cell's affected-to-unaffected ratio reaches the overall ratio,
/// 'L' below it, 'O' for an empty cell.
BinaryLabels labelKivLike(const BinaryCellCounts& cells);

/// Subjects pooled by label; every label other than 'L' and 'O' counts as H.
struct BinaryGroupCounts {
    double unaffectedH = 0.0;
    double affectedH = 0.0;
    double unaffectedL = 0.0;
    double affectedL = 0.0;
    double unaffectedO = 0.0;
    double affectedO = 0.0;
};

BinaryGroupCounts poolByLabel(const BinaryCellCounts& cells, const BinaryLabels& labels);

}  // namespace zovek
