// "TRADITIONAL-MODE" tests of a continuous trait over the whole genotype table, on cell
// summaries: association (one-way analysis of variance), the additive trend of one marker and
// the epistasis of a pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/GroupObject.hpp"

namespace zovek {

/// Association F or Wald test over `count` cells with `categories` degrees-of-freedom
/// categories (all codes for one marker, the non-empty cells for a pair).
double continuousAssociationTest(const GroupObject* student_matrix, std::size_t count,
                                 std::size_t categories, bool verboseOption);

/// Regression F of the cell means on the genotype code, weighted by cell size.
double continuousAdditiveTest(const GroupObject* student_matrix, std::uint16_t dim1,
                              bool verboseOption);

/// F or Wald test of the pair's cell means against the model of two main effects.
double continuousEpistasisTest(const GroupObject* student_matrix, std::uint16_t dim1,
                               std::uint16_t dim2, bool verboseOption);

}  // namespace zovek
