// Two-sample Hotelling statistic: pooled covariance, its Crout inverse and the quadratic form
// of the mean difference, scaled to an F statistic with traits and n1 + n2 − traits − 1 df.
#include "stats/HotellingTest.hpp"

#include <cmath>
#include <vector>

#include "stats/matrix.hpp"

namespace zovek {

// Every failed check returns the default result, whose success flag is false. Otherwise the pooled
// covariance is inverted in place and its entries feed both the quadratic form behind F and the
// plain sum in risk_value. The matrix and the difference vector persist per thread, so repeated
// calls with the same trait count reuse their storage.
HotellingResult computeHotellingTest(double n1, const double* x1, const double* W1, double n2,
                                     const double* x2, const double* W2, std::size_t traits) {
    HotellingResult result;
    const double T = static_cast<double>(traits);
    if (n1 == 0.0 || n2 == 0.0 || n1 + n2 <= T + 1.0) return result;

    const int size = static_cast<int>(traits);
    thread_local matrix<double> S(0, 0);
    if (S.getactualsize() != size) S = matrix<double>(size, size);
    const double pooledDf = n1 + n2 - 2.0;
    // S may still hold the inverse from an earlier call, so every cell is rewritten before
    // inverting.
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c)
            S.setvalue(r, c, (W1[r * size + c] + W2[r * size + c]) / pooledDf);
    }
    if (!S.invert()) return result;

    thread_local std::vector<double> diff;
    diff.resize(traits);
    for (std::size_t t = 0; t < traits; ++t) diff[t] = x1[t] - x2[t];
    double d1 = 0.0;
    double risk_value = 0.0;
    for (int k = 0; k < size; ++k) {
        for (int t = 0; t < size; ++t) {
            double inverse = 0.0;
            bool inside = false;
            S.getvalue(k, t, inverse, inside);
            d1 += diff[k] * inverse * diff[t];
            risk_value += inverse * diff[t];
        }
    }
    // Two traits and two groups of 10 give 17 / 36 × 5, so F is about 2.36 × d1.
    const double F = ((n1 + n2 - T - 1.0) / (T * (n1 + n2 - 2.0))) * d1 * (n1 * n2 / (n1 + n2));
    // The negated comparison also rejects NaN.
    if (!(F >= 0.0) || !std::isfinite(F)) return result;
    result.success = true;
    result.F = F;
    result.risk_value = risk_value;
    return result;
}

}  // namespace zovek
