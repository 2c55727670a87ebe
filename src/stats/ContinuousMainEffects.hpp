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
    /// The cell at row r and column c of the reduced table.
    const GroupObject& cell(std::size_t r, std::size_t c) const {
        return student_matrix_[static_cast<std::size_t>(rows_[r]) * dim2_ + cols_[c]];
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

/// Number of design columns: the intercept plus the columns of each adjusted marker.
std::size_t mainEffectsColumns(const ReducedTable& table, MainEffectsCoding coding, bool adjustSnp1,
                               bool adjustSnp2);

/// Subjects and within-cell sum of squares of the kept (non-empty) cells.
struct KeptCellTotals {
    std::uint64_t amount_subjects = 0;
    double SSE = 0.0;
};

/// Adds every non-empty cell of the reduced table (rows in order, columns within a row) to
/// `fit` with its design row.
KeptCellTotals loadMainEffectsDesign(const ReducedTable& table, MainEffectsCoding coding,
                                     bool adjustSnp1, bool adjustSnp2, WeightedLeastSquares& fit);

}  // namespace zovek
