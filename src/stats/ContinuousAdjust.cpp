// The continuous pair statistic adjusted for the main effects of one or both markers: each cell,
// then the pooled H and L cells, is tested by the regression F of its indicator added to the
// main-effects model.
#include <iostream>

#include "app/RunSettings.hpp"
#include "stats/ContinuousMainEffects.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/HloMatrix.hpp"
#include "stats/WeightedLeastSquares.hpp"

namespace zovek {
namespace {

// F of the indicator `flag` with 1 and `df` degrees of freedom; false when it is aliased.
bool indicatorTest(WeightedLeastSquares& fit, const std::uint8_t* flag, double df, double& test,
                   double& beta) {
    double SSE_extended = 0.0;
    if (!fit.extend(flag, SSE_extended, beta)) return false;
    test = (fit.SSE_red() - SSE_extended) * df / SSE_extended;
    return true;
}

}  // namespace

double ContinuousTestStat::computeContinuous2DAdjustFromCells(const GroupObject* student_matrix,
                                                              std::uint16_t dim1,
                                                              std::uint16_t dim2, bool adjustSnp1,
                                                              bool adjustSnp2, bool verboseOption) {
    if (verboseOption) printGroupObjects2D(std::cout, student_matrix, dim1, dim2);
    const MainEffectsCoding coding = settings.adjustOption == AdjustOption::CoDominant
                                         ? MainEffectsCoding::CoDominant
                                         : MainEffectsCoding::Additive;
    const ReducedTable table(student_matrix, dim1, dim2);
    const std::size_t cells = table.d1() * table.d2();
    WeightedLeastSquares fit(cells, mainEffectsColumns(table, coding, adjustSnp1, adjustSnp2));
    const KeptCellTotals kept = loadMainEffectsDesign(table, coding, adjustSnp1, adjustSnp2, fit);

    SmallBuffer<char, kSmallCells> hlo_matrix(cells, 'O');
    SmallBuffer<std::uint8_t, kSmallCells> indicator_cell(fit.dimfull(), 0);
    SmallBuffer<std::uint8_t, kSmallCells> indicator_H(fit.dimfull(), 0);
    SmallBuffer<std::uint8_t, kSmallCells> indicator_L(fit.dimfull(), 0);
    bool occur_H = false;
    bool occur_L = false;
    double df = 0.0;

    // Without within-cell variation, a fit, or residual degrees of freedom no cell is tested.
    bool testable = kept.SSE != 0.0 && fit.fit(kept.SSE);
    testable = testable && kept.amount_subjects > fit.dimred() + 1;
    if (testable) {
        df = static_cast<double>(kept.amount_subjects - fit.dimred() - 1);
        double F_critical_value = -1.0;
        std::size_t row = 0;  // design row of the next non-empty cell
        for (std::size_t k = 0; k < cells; ++k) {
            const GroupObject& cell = table.cell(k / table.d2(), k % table.d2());
            if (cell.n == 0) continue;
            const std::size_t u = row++;
            if (static_cast<double>(cell.n) < static_cast<double>(settings.minGroupSizeParam)) {
                continue;
            }
            indicator_cell[u] = 1;
            double test_cell = 0.0;
            double beta = 0.0;
            const bool tested = indicatorTest(fit, indicator_cell.data(), df, test_cell, beta);
            indicator_cell[u] = 0;
            if (!tested) continue;
            if (F_critical_value < 0.0) {
                F_critical_value = fisherFCriticalValue(1.0, df, settings.pvalParam);
            }
            if (test_cell < F_critical_value) continue;
            const bool high = beta > 0.0;
            hlo_matrix[k] = high ? 'H' : 'L';
            (high ? indicator_H : indicator_L)[u] = 1;
            (high ? occur_H : occur_L) = true;
        }
    }
    if (verboseOption) {
        printHloMatrix(std::cout, hlo_matrix.data(), static_cast<std::uint16_t>(table.d1()),
                       static_cast<std::uint16_t>(table.d2()));
    }

    // A group whose indicator is aliased keeps the statistic 0.
    auto groupTest = [&](bool occurs, const std::uint8_t* flag) {
        double test = 0.0;
        double beta = 0.0;
        if (occurs) indicatorTest(fit, flag, df, test, beta);
        return test;
    };
    const double test_H = groupTest(occur_H, indicator_H.data());
    const double test_L = groupTest(occur_L, indicator_L.data());
    const bool highWins = test_H > test_L;
    const double result = highWins ? test_H : test_L;
    if (verboseOption) {
        const char* reported = highWins ? "H-VS-LO" : test_L > 0.0 ? "L-VS-HO" : "None";
        std::cout << "test reported: " << reported << '\n';
        std::cout << "test-statistic: " << result << '\n';
    }
    return result;
}

}  // namespace zovek
