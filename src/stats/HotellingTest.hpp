// The two-sample Hotelling test of two groups of multi-trait subjects, given as sizes, mean
// vectors and scatter matrices, on the F scale.
#pragma once

#include <cstddef>

namespace zovek {

struct HotellingResult {
    bool success = false;     ///< false when no statistic exists (singular pooled matrix, ...)
    double F = 0.0;           ///< the Hotelling statistic on the F scale
    double risk_value = 0.0;  ///< sum of the components of S⁻¹ × (mean1 − mean2)
};

/// Compares group 1 (`n1` subjects, mean vector `x1`, scatter matrix `W1` about x1) with group
/// 2 on `traits` traits; matrices are `traits` × `traits`, row by row. Fails when a group is
/// empty, when n1 + n2 ≤ traits + 1 (no F degrees of freedom), when the pooled covariance
/// (W1 + W2) / (n1 + n2 − 2) has an exactly zero pivot, or when F is not a finite value ≥ 0.
HotellingResult computeHotellingTest(double n1, const double* x1, const double* W1, double n2,
                                     const double* x2, const double* W2, std::size_t traits);

}  // namespace zovek
