// Weighted least-squares projection onto the columns of a fitted logistic design, from the
// Householder decomposition √W X = Q R of the weighted design.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/SmallBuffer.hpp"
#include "stats/LogisticTable.hpp"

namespace zovek {

class HouseholderProjection {
  public:
    /// Decomposes the weighted design over the `columnCount` columns listed in `columns`; the
    /// design has one row per weight (at least `columnCount` rows).
    HouseholderProjection(const LogisticDesign& design, const std::uint16_t* columns,
                          std::size_t columnCount, const double* weights);

    /// The part of `vect` (one value per design row) that the columns do not explain:
    /// vect − X β, β the weighted least-squares coefficients of `vect` on the columns.
    void orthogonalPart(const double* vect, double* ortho_vect) const;

  private:
    std::size_t K_;  // design rows (non-empty cells)
    std::size_t P_;  // design columns kept
    SmallBuffer<double, kSmallCells * kLogisticInlineColumns> X_;  // kept columns
    SmallBuffer<double, kSmallCells> sqrtWeights_;
    SmallBuffer<double, kSmallCells * kLogisticInlineColumns> R_mat_;  // K × P
    SmallBuffer<double, kSmallCells * kSmallCells> Q_mat_;      // K × K
};

}  // namespace zovek
