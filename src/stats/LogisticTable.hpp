// The genotype table of a pair as the logistic main-effect fits see it: rows and columns
// without subjects removed, the non-empty cells listed row by row, and the design matrices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/RunSettings.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/SmallBuffer.hpp"

namespace zovek {

/// Model columns of the common case: intercept plus two main effects of three genotypes.
constexpr std::size_t kLogisticInlineColumns = 5;

/// The non-empty cells of the retained table, row by row.
struct LogisticTable {
    std::uint16_t rows = 0;  ///< retained rows (genotypes of the first marker with subjects)
    std::uint16_t cols = 0;  ///< retained columns (genotypes of the second marker with subjects)
    SmallBuffer<std::uint16_t, kSmallCells> row_vect;  ///< retained row per cell
    SmallBuffer<std::uint16_t, kSmallCells> col_vect;  ///< retained column per cell
    BinaryCellVector affected_vect;
    BinaryCellVector unaffected_vect;
    BinaryCellVector totals_vect;
    SmallBuffer<double, kSmallCells> succesfractions_vect;  ///< affected / total
    std::uint64_t affected_amount = 0;
    std::uint64_t unaffected_amount = 0;

    std::size_t size() const { return totals_vect.size(); }
};

/// Removes the empty rows, then the empty columns, and lists the non-empty cells.
LogisticTable makeLogisticTable(const BinaryCellCounts& cells);

/// Entries of the lower triangle of the information matrix of the common designs.
constexpr std::size_t kLogisticInlineProducts =
    kLogisticInlineColumns * (kLogisticInlineColumns + 1) / 2;

/// A design matrix: one row per non-empty cell of a `LogisticTable`, `cols` model columns.
struct LogisticDesign {
    std::size_t rows = 0;
    std::size_t cols = 0;
    SmallBuffer<double, kSmallCells * kLogisticInlineColumns> values;
    /// For the entries (s, t), t ≤ s, of the lower triangle of the information matrix, row by
    /// row: the cells whose design values in both columns are non-zero, in increasing order,
    /// those of entry e at productCells[productEnds[e − 1] .. productEnds[e]) (from 0 for the
    /// first entry). The only cells that add to the entry: the weights are never negative.
    SmallBuffer<std::uint16_t, kSmallCells * kLogisticInlineProducts> productCells;
    SmallBuffer<std::uint16_t, kLogisticInlineProducts> productEnds;
    /// Per row, the columns whose design value is not 0, in increasing order, those of row s at
    /// rowColumns[rowEnds[s − 1] .. rowEnds[s]) (from 0 for the first row).
    SmallBuffer<std::uint16_t, kSmallCells * kLogisticInlineColumns> rowColumns;
    SmallBuffer<std::uint16_t, kSmallCells> rowEnds;
    /// Per column, the rows whose design value is not 0, in increasing order, those of column t
    /// at columnRows[columnEnds[t − 1] .. columnEnds[t]).
    SmallBuffer<std::uint16_t, kSmallCells * kLogisticInlineColumns> columnRows;
    SmallBuffer<std::uint16_t, kLogisticInlineColumns> columnEnds;
    /// 0, 1, .., max(rows, cols) − 1: every row or every column in order.
    SmallBuffer<std::uint16_t, kSmallCells> everyIndex;

    double at(std::size_t row, std::size_t col) const { return values[row * cols + col]; }
};

/// Intercept, then one indicator per retained row after the first (when `adjustSnp1`), then
/// one per retained column after the first (when `adjustSnp2`).
LogisticDesign coDominantDesign(const LogisticTable& table, bool adjustSnp1, bool adjustSnp2);

/// Intercept, then the retained row number (when `adjustSnp1`), then the retained column
/// number (when `adjustSnp2`): each marker as one numeric covariate.
LogisticDesign additiveDesign(const LogisticTable& table, bool adjustSnp1, bool adjustSnp2);

/// The design of the chosen main-effect adjustment ("CO-DOMINANT", otherwise "ADDITIVE").
LogisticDesign adjustmentDesign(const LogisticTable& table, AdjustOption adjustOption,
                                bool adjustSnp1, bool adjustSnp2);

}  // namespace zovek
