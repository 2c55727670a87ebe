// Completion of binary cell counts from the counted inner cells and the markers' margins: only
// the cells of the codes below each marker's last code are counted; a row's last cell is the
// row's margin less the counted cells, the last row likewise from the column margins, and the
// corner from the subjects known at both markers. Subjects missing at one marker are in the
// other marker's margins, so the margins are first reduced by the counts of the missing masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zovek {

template <std::size_t N>
using ShapeConstant = std::integral_constant<std::size_t, N>;

/// Where the counted mask kinds of a table sit, one row of counts each: the inner cells (code r
/// at the first marker, code c at the second) at r × (cols − 1) + c, then code r at the first
/// marker and missing at the second, then missing at the first and code c at the second, then
/// missing at both. A kind that is not counted has a row of zeros.
struct CountLayout {
    std::size_t rowMissing;
    std::size_t colMissing;
    std::size_t bothMissing;
    std::size_t rows;  ///< rows in use
};

constexpr CountLayout layoutOf(std::size_t rows, std::size_t cols) {
    const std::size_t inner = (rows - 1) * (cols - 1);
    return {inner, inner + rows - 1, inner + rows - 1 + cols - 1, inner + rows + cols - 1};
}

/// Calls `body` with the table shape as compile-time constants (1 .. 3 rows and columns).
template <class Body>
void withShape(std::size_t rows, std::size_t cols, Body&& body) {
    const auto withCols = [&](auto r) {
        switch (cols) {
            case 1:
                return body(r, ShapeConstant<1>{});
            case 2:
                return body(r, ShapeConstant<2>{});
            default:
                return body(r, ShapeConstant<3>{});
        }
    };
    switch (rows) {
        case 1:
            return withCols(ShapeConstant<1>{});
        case 2:
            return withCols(ShapeConstant<2>{});
        default:
            return withCols(ShapeConstant<3>{});
    }
}

/// Fills the Rows × Cols cells (cells[cell * Stride + v]) and the subjects known at both
/// markers (known[v]) for the values v < `values`, from the counted rows (counted[kind * Stride
/// + v]), the margins of both markers (`code[r][v]` with code r, `missing[v]` missing) and the
/// totals. Unsigned wrap-around cancels out.
template <std::size_t Rows, std::size_t Cols, std::size_t Stride, class Margins>
void completeCells(const std::uint64_t* __restrict counted, const Margins& __restrict first,
                   const Margins& __restrict second, const std::uint64_t* __restrict total,
                   std::size_t values, std::uint64_t* __restrict cells,
                   std::uint64_t* __restrict known) {
    constexpr CountLayout at = layoutOf(Rows, Cols);
    constexpr std::size_t lastRow = Rows - 1;
    constexpr std::size_t lastCol = Cols - 1;
    for (std::size_t v = 0; v < values; ++v) {
        const auto count = [&](std::size_t kind) { return counted[kind * Stride + v]; };
        std::uint64_t lastRowCells[lastCol + 1];
        for (std::size_t c = 0; c < lastCol; ++c) {
            lastRowCells[c] = second.code[c][v] - count(at.colMissing + c);
        }
        std::uint64_t corner =
            total[v] - first.missing[v] - second.missing[v] + count(at.bothMissing);
        known[v] = corner;
        for (std::size_t r = 0; r < lastRow; ++r) {
            std::uint64_t rowEnd = first.code[r][v] - count(at.rowMissing + r);
            corner -= rowEnd;
            for (std::size_t c = 0; c < lastCol; ++c) {
                const std::uint64_t inner = count(r * lastCol + c);
                cells[(r * Cols + c) * Stride + v] = inner;
                rowEnd -= inner;
                lastRowCells[c] -= inner;
            }
            cells[(r * Cols + lastCol) * Stride + v] = rowEnd;
        }
        for (std::size_t c = 0; c < lastCol; ++c) {
            cells[(lastRow * Cols + c) * Stride + v] = lastRowCells[c];
            corner -= lastRowCells[c];
        }
        cells[(lastRow * Cols + lastCol) * Stride + v] = corner;
    }
}

}  // namespace zovek
