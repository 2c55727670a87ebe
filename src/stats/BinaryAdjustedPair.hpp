// Pair statistic adjusted for main effects: cells labelled by one-degree-of-freedom score
// tests of their indicator added to a logistic main-effect model, then the H and L groups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/RunSettings.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/BinaryLabelling.hpp"

namespace zovek {

struct BinaryAdjustedPair {
    std::uint16_t rows = 0;        ///< retained rows of the table
    std::uint16_t cols = 0;        ///< retained columns of the table
    BinaryLabels hlo_matrix;       ///< one label per retained cell, row by row
    std::size_t modelColumns = 0;  ///< main-effect columns left after the fit
    double test_H = 0.0;
    double test_L = 0.0;
    double statistic = 0.0;  ///< the larger of test_H and test_L, test_L on a tie
};

/// Labels and group tests of a pair with the main effects of `snp1` (`adjustSnp1`) and/or
/// `snp2` (`adjustSnp2`) in the model. Cells smaller than `minGroupSize` are 'O'. A table the
/// model cannot be fitted to (one status only, a main effect without a second genotype, a
/// fit that breaks down) has only 'O' cells and statistic 0.
BinaryAdjustedPair analyseAdjustedPair(const BinaryCellCounts& cells, bool adjustSnp1,
                                       bool adjustSnp2, AdjustOption adjustOption,
                                       std::uint16_t minGroupSize, double criticalValue);

}  // namespace zovek
