// The 2 × 2 Pearson chi-square shared by every binary contrast, and the guard that turns a
// statistic without a defined value (a division by an empty margin) into 0.
#pragma once

#include <cmath>

namespace zovek {

/// The statistics promise a value of 0 or more: NaN and infinity become 0.
inline double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

/// The chi-square formula below on doubles or on vectors of doubles (one table per element),
/// with nothing guarded. Always inlined: a vector version compiled for AVX2 or AVX-512 passes
/// its vectors in registers that a call to a function compiled for the baseline would not read.
template <typename Value>
[[gnu::always_inline]] inline Value chiSquare2x2Formula(Value a, Value b, Value c, Value d) {
    const Value n = a + b + c + d;
    const Value determinant = a * d - b * c;
    return n * (determinant * determinant) / ((a + b) * (c + d) * (a + c) * (b + d));
}

/// Pearson chi-square, without continuity correction, of group X (a unaffected, b affected)
/// against group Y (c unaffected, d affected); 0 when a margin of the table is empty.
inline double chiSquare2x2(double a, double b, double c, double d) {
    return finiteOrZero(chiSquare2x2Formula(a, b, c, d));
}

}  // namespace zovek
