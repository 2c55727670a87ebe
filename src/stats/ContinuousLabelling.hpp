// The "HLO-MODE" machinery of the continuous statistics, on cell summaries only: the two-group
// squared t, the per-cell and ranking labellings, and the final H/L/O contrast. One marker and
// pairs share it; a pair's cells are passed row after row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/GroupObject.hpp"

namespace zovek {

/// Squared two-sample t of groups a and b with its denominator; `value` is 0 when `denom` is 0.
struct SquaredT {
    double value = 0.0;
    double denom = 0.0;
};

/// Pooled-variance squared t, or Welch's squared t when `unequalVar`. Needs nA, nB >= 1
/// (>= 2 for Welch).
SquaredT squaredT(const GroupSummary& a, const GroupSummary& b, bool unequalVar);

/// Welch–Satterthwaite degrees of freedom of groups a and b (both of size >= 2).
double welchDegreesOfFreedom(const GroupSummary& a, const GroupSummary& b);

/// Squared t of a final contrast: 0 when a side is empty (or, for Welch, holds one subject);
/// with a zero denominator 0 for equal means and 9999999999.0 otherwise.
SquaredT contrastSquaredT(const GroupSummary& a, const GroupSummary& b, bool unequalVar);

/// "ONE-CELL-APPROACH": each cell against all other cells by the squared t and its F cut-off.
void labelContinuousOneCell(const GroupObject* student_matrix, std::size_t count, char* hlo_matrix);

/// "HLO-RANKING" of one marker's `dim1` cells.
void labelContinuousRanking1D(const GroupObject* student_matrix, std::uint16_t dim1,
                              char* hlo_matrix);

/// "HLO-RANKING" of a pair's `dim1` × `dim2` cells.
void labelContinuousRanking2D(const GroupObject* student_matrix, std::uint16_t dim1,
                              std::uint16_t dim2, char* hlo_matrix);

/// The "H-VS-L" or "TWO-TESTS" contrast of the labelled cells, with its diagnostics lines.
double contrastContinuousGroups(const GroupObject* student_matrix, std::size_t count,
                                const char* hlo_matrix, bool verboseOption);

}  // namespace zovek
