// The main-effects regression design of a marker pair over its reduced table (empty rows and
// columns removed), for the epistasis test and the main-effect adjusted statistic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/SmallBuffer.hpp"
#include "stats/GroupObject.hpp"
#include "stats/WeightedLeastSquares.hpp"

namespace zovek {

/// The pair table without the codes of either marker that hold no subject, in code order.
class ReducedTable {
  public:
    ReducedTable(const GroupObject* student_matrix, std::uint16_t dim1, std::uint16_t dim2);
    ReducedTable(const ReducedTable&) = delete;
    ReducedTable& operator=(const ReducedTable&) = delete;

    std::size_t d1() const { return d1_; }
    std::size_t d2() const { return d2_; }
    /// Position in the full table of the cell at row r and column c of the reduced table.
    std::size_t index(std::size_t r, std::size_t c) const {
        return static_cast<std::size_t>(rows_[r]) * dim2_ + cols_[c];
    }
    /// The cell at row r and column c of the reduced table.
    const GroupObject& cell(std::size_t r, std::size_t c) const {
        return student_matrix_[index(r, c)];
    }

  private:
    const GroupObject* student_matrix_;
    std::uint16_t dim2_;
    SmallBuffer<std::uint16_t, 3> rows_;
    SmallBuffer<std::uint16_t, 3> cols_;
    std::size_t d1_ = 0;
    std::size_t d2_ = 0;
};

/// Co-dominant coding: one indicator per non-reference code; additive: the row or column
/// number of the reduced table as a covariate.
enum class MainEffectsCoding { CoDominant, Additive };

/// The part of a fit on the main-effects design of a pair that depends on the cell sizes
/// alone: the reduced table, its non-empty cells in design order (rows in order, columns within
/// a row) and the decomposed design. Every trait vector with these cell sizes shares it.
class MainEffectsFit {
  public:
    /// Reads only the sizes of the `dim1` × `dim2` cells.
    MainEffectsFit(const GroupObject* student_matrix, std::uint16_t dim1, std::uint16_t dim2,
                   MainEffectsCoding coding, bool adjustSnp1, bool adjustSnp2);
    MainEffectsFit(const MainEffectsFit&) = delete;
    MainEffectsFit& operator=(const MainEffectsFit&) = delete;

    const ReducedTable& table() const { return table_; }
    const LeastSquaresDesign& design() const { return design_; }
    /// Whether the design has a fit.
    bool fits() const { return fits_; }
    /// Non-empty cells, the rows of the design (`dimfull`).
    std::size_t keptCells() const { return design_.rows(); }
    /// Position of kept cell u in the full table and in the reduced table.
    std::size_t cell(std::size_t u) const { return cell_[u]; }
    std::size_t reducedCell(std::size_t u) const { return reducedCell_[u]; }
    /// Subjects of the kept cells.
    std::uint64_t amount_subjects() const { return amount_subjects_; }

  private:
    ReducedTable table_;
    LeastSquaresDesign design_;
    SmallBuffer<std::uint16_t, kSmallCells> cell_;
    SmallBuffer<std::uint16_t, kSmallCells> reducedCell_;
    std::uint64_t amount_subjects_ = 0;
    bool fits_ = false;
};

}  // namespace zovek
