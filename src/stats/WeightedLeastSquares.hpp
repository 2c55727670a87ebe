// Weighted least-squares fit of cell means on a small integer design, by an LDL decomposition
// that drops aliased coefficients; the fitted model can then be extended by one 0/1 indicator
// column by bordering the decomposition. Shared by the epistasis test and the main-effect
// adjusted pair statistic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/SmallBuffer.hpp"

namespace zovek {

class WeightedLeastSquares {
  public:
    /// Room for `maxRows` cells and a design of `columns` coefficients.
    WeightedLeastSquares(std::size_t maxRows, std::size_t columns);

    /// Appends a cell with its size and mean; returns its design row (`columns` entries, 0),
    /// which the caller fills.
    std::uint16_t* addRow(std::uint64_t size, double mean);

    /// Fits the design; `SSE` is the within-cell sum of squares. Columns from the third on whose
    /// pivot falls below 1e-12 are dropped. Returns false when no fit exists (no cell, or a
    /// non-positive pivot in one of the first two columns, which are never dropped).
    bool fit(double SSE);

    std::size_t dimfull() const { return rows_; }
    /// Coefficients kept by the fit.
    std::size_t dimred() const { return kept_; }
    /// Residual sum of squares of the fitted model over all subjects.
    double SSE_red() const { return SSE_red_; }

    /// Fits the model extended by the indicator column `flag` (one 0/1 entry per row). Returns
    /// false when the indicator is aliased (pivot <= 1e-12); otherwise sets the extended residual
    /// sum of squares and the indicator's coefficient.
    bool extend(const std::uint8_t* flag, double& SSE_extended, double& indicatorBeta);

  private:
    double entry(std::size_t u, std::size_t k, const std::uint8_t* flag) const;
    double borderPivot(const double* infoRow, double infoDiag, double* lowerRow) const;
    double solveResidual(std::size_t dim, const std::uint8_t* flag);

    std::size_t columns_;
    std::size_t stride_;  ///< kept coefficients plus one indicator
    std::size_t rows_ = 0;
    std::size_t kept_ = 0;
    double SSE_ = 0.0;
    double SSE_red_ = 0.0;
    SmallBuffer<std::uint16_t, kSmallCells*(kSmallColumns - 1)> model_mat_;
    SmallBuffer<std::uint64_t, kSmallCells> sizes_vect_;
    SmallBuffer<double, kSmallCells> means_vect_;
    SmallBuffer<std::uint16_t, kSmallColumns> kept_columns_;
    SmallBuffer<double, kSmallColumns * kSmallColumns> lower_mat_;  ///< kept × kept, unit lower
    SmallBuffer<double, kSmallColumns> diag_vect_;
    SmallBuffer<double, kSmallColumns> rhs_vect_;
    SmallBuffer<double, kSmallColumns> beta_vect_;
};

}  // namespace zovek
