// Score tests of cell indicators beyond a fitted logistic main-effect model.
#include "stats/BinaryAdjustedPair.hpp"

#include <cmath>

#include "stats/LogisticFit.hpp"

namespace zovek {

bool adjustmentDesignDefined(const LogisticDesign& design) {
    if (design.cols < 2) return false;
    for (std::size_t s = 0; s < design.rows; ++s) {
        // Column 1 that is zero in every non-empty cell carries no effect to adjust for.
        if (design.at(s, 1) != 0.0) return true;
    }
    return false;
}

BinaryAdjustedPair analyseAdjustedPair(const BinaryCellCounts& cells, bool adjustSnp1,
                                       bool adjustSnp2, AdjustOption adjustOption,
                                       std::uint16_t minGroupSize, double criticalValue) {
    const LogisticTable table = makeLogisticTable(cells);
    BinaryAdjustedPair result;
    result.rows = table.rows;
    result.cols = table.cols;
    // Every cell starts as 'O', so each early return below already hands back a complete result
    // with statistic 0.
    result.hlo_matrix.assign(static_cast<std::size_t>(table.rows) * table.cols, 'O');
    if (cells.affected_amount == 0 || cells.unaffected_amount == 0) return result;

    const LogisticDesign design = adjustmentDesign(table, adjustOption, adjustSnp1, adjustSnp2);
    if (!adjustmentDesignDefined(design)) return result;
    const LogisticFit fit = fitLogisticModel(table, design);
    const std::size_t K = table.size();
    // Also stops when the fit keeps more columns than there are non-empty cells; `modelColumns`
    // then stays 0.
    if (!std::isfinite(fit.dev) || fit.columns.size() > K) return result;
    result.modelColumns = fit.columns.size();

    const LogisticTableCells counts(table);
    // The templated code runs here with one table per lane, on the columns the fit kept, not on
    // all of the design's.
    const AdjustedTests<ScalarLanes> tests =
        adjustedTestsOfFit(counts.cells(), design, fit.columns.data(), fit.columns.size(),
                           fit.fitted_vect.data(), fit.weights_vect.data(), minGroupSize,
                           criticalValue);
    // The tests are indexed by non-empty cell, the labels by place in the full table: with 3
    // columns, a cell at row 1, column 2 goes to 1 * 3 + 2 = 5. Empty cells keep their 'O'.
    for (std::size_t l = 0; l < K; ++l) {
        if (!tests.higher[l] && !tests.lower[l]) continue;
        // `higher` and `lower` are never both set for a cell, so one that is not higher here is
        // 'L'.
        result.hlo_matrix[static_cast<std::size_t>(table.row_vect[l]) * table.cols +
                          table.col_vect[l]] = tests.higher[l] ? 'H' : 'L';
    }
    result.test_H = tests.test_H;
    result.test_L = tests.test_L;
    result.statistic = tests.statistic;
    return result;
}

}  // namespace zovek
