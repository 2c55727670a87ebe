// Residual deviance and score statistic of the main-effect logistic fit of a pair.
#include "stats/BinaryEpistasis.hpp"

#include "stats/LogisticFit.hpp"
#include "stats/LogisticTable.hpp"

namespace zovek {

double epistasisStatistic(const BinaryCellCounts& cells, bool likelihoodRatio) {
    // Subjects of one status only leave the starting point undefined.
    if (cells.affected_amount == 0 || cells.unaffected_amount == 0) return 0.0;
    const LogisticTable table = makeLogisticTable(cells);
    const LogisticDesign design = coDominantDesign(table, true, true);
    // A single retained cell: the main effects fit it exactly.
    if (design.cols < 2) return 0.0;
    const LogisticTableCells counts(table);
    const LogisticFitLanes<ScalarLanes> fit = fitLogisticLanes(counts.cells(), design, true);
    return epistasisOfFit(counts.cells(), fit.fitted_vect.data(), fit.dev, likelihoodRatio);
}

}  // namespace zovek
