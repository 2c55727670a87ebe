// The continuous pair statistic adjusted for the main effects of one or both markers: each cell,
// then the pooled H and L cells, is tested by the regression F of its indicator added to the
// main-effects model.
#include <iostream>

#include "app/RunSettings.hpp"
#include "stats/ContinuousAdjustLanes.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/HloMatrix.hpp"

namespace zovek {

// Does all the work that needs only the cell sizes. It fits the main effects, then borders the
// indicator of each large enough cell onto that fit and stores the flag, row and pivot, so that
// `adjusted` can test a cell for any trait vector by a single `extend`. The buffers are sized from
// `fit_`, so `fit_` must stay declared before them and before `stride_`.
AdjustedPairDesign::AdjustedPairDesign(const GroupObject* student_matrix, std::uint16_t dim1,
                                       std::uint16_t dim2, MainEffectsCoding coding,
                                       bool adjustSnp1, bool adjustSnp2, double minGroupSize,
                                       double pval)
    : fit_(student_matrix, dim1, dim2, coding, adjustSnp1, adjustSnp2),
      stride_(fit_.design().kept()),
      tested_(fit_.keptCells(), 0),
      flags_(fit_.keptCells() * fit_.keptCells(), 0.0),
      lower_(fit_.keptCells() * fit_.design().kept(), 0.0),
      pivots_(fit_.keptCells(), 0.0) {
    // Without a fit or residual degrees of freedom no cell is tested.
    testable_ = fit_.fits() && fit_.amount_subjects() > fit_.design().kept() + 1;
    // Leaves every `tested_` entry 0 and the critical value negative; `adjusted` checks
    // `testable()` before it reads either.
    if (!testable_) return;
    // The check above keeps this unsigned difference at 1 or more. With 100 subjects and 3 kept
    // columns, 96 degrees of freedom remain once the indicator takes one.
    df_ = static_cast<double>(fit_.amount_subjects() - fit_.design().kept() - 1);
    const std::size_t kept = fit_.keptCells();
    for (std::size_t u = 0; u < kept; ++u) {
        const std::uint64_t n = student_matrix[fit_.cell(u)].n;
        if (static_cast<double>(n) < minGroupSize) continue;
        double* flag = flags_.data() + u * kept;
        // Row u of a kept × kept table of zeros becomes the one-hot indicator; rows of cells that
        // are too small stay zero.
        flag[u] = 1.0;
        const double pivot = fit_.design().border<ScalarLanes>(flag, lower_.data() + u * stride_);
        // An aliased indicator leaves the cell untested.
        if (!(pivot > least_squares::kAliasedPivot)) continue;
        pivots_[u] = pivot;
        tested_[u] = 1;
        // The degrees of freedom are the same for every cell, so one critical value serves all;
        // the negative start value marks it as not yet computed.
        if (F_critical_value_ < 0.0) F_critical_value_ = fisherFCriticalValue(1.0, df_, pval);
    }
}

double ContinuousTestStat::computeContinuous2DAdjustFromCells(const GroupObject* student_matrix,
                                                              std::uint16_t dim1,
                                                              std::uint16_t dim2, bool adjustSnp1,
                                                              bool adjustSnp2, bool verboseOption) {
    if (verboseOption) printGroupObjects2D(std::cout, student_matrix, dim1, dim2);
    // Every option other than `CoDominant` selects the additive coding here.
    const MainEffectsCoding coding = settings.adjustOption == AdjustOption::CoDominant
                                         ? MainEffectsCoding::CoDominant
                                         : MainEffectsCoding::Additive;
    const AdjustedPairDesign design(student_matrix, dim1, dim2, coding, adjustSnp1, adjustSnp2,
                                    static_cast<double>(settings.minGroupSizeParam),
                                    settings.pvalParam);
    const MainEffectsFit& fit = design.fit();
    const std::size_t kept = fit.keptCells();
    // The masks are indexed by kept cell, not by table position. `adjusted` clears and fills both
    // together, so they must be passed as a pair.
    SmallBuffer<ScalarLanes::Mask, kSmallCells> high(kept, 0);
    SmallBuffer<ScalarLanes::Mask, kSmallCells> low(kept, 0);
    const continuous_lanes::GroupTests<double> tests = continuous_lanes::adjusted<ScalarLanes>(
        GroupObjectCells{student_matrix}, design, high.data(), low.data());
    // The strict comparison gives a tie to the L test, and with it the case where neither group
    // was tested and both statistics are 0.
    const bool highWins = tests.test_H > tests.test_L;
    const double result = highWins ? tests.test_H : tests.test_L;
    if (verboseOption) {
        const std::size_t d1 = fit.table().d1();
        const std::size_t d2 = fit.table().d2();
        SmallBuffer<char, kSmallCells> hlo_matrix(d1 * d2, 'O');
        // `reducedCell` turns the kept index into a position in the reduced table that is printed;
        // empty cells of that table have no kept index and stay 'O'.
        for (std::size_t u = 0; u < kept; ++u) {
            if (high[u] != 0) hlo_matrix[fit.reducedCell(u)] = 'H';
            if (low[u] != 0) hlo_matrix[fit.reducedCell(u)] = 'L';
        }
        printHloMatrix(std::cout, hlo_matrix.data(), static_cast<std::uint16_t>(d1),
                       static_cast<std::uint16_t>(d2));
        // With H at 5.2 and L at 3.1 this names "H-VS-LO" and the result is 5.2; with both at 0 it
        // names "None" and the result is 0.
        const char* reported = highWins ? "H-VS-LO" : tests.test_L > 0.0 ? "L-VS-HO" : "None";
        std::cout << "test reported: " << reported << '\n';
        std::cout << "test-statistic: " << result << '\n';
    }
    return result;
}

}  // namespace zovek
