// Residual deviance and score statistic of the main-effect logistic fit of a pair.
#include "stats/BinaryEpistasis.hpp"

#include <cmath>

#include "stats/BinaryChiSquare.hpp"
#include "stats/BinaryTableTests.hpp"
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
    const LogisticFit fit = fitLogisticModel(table, design);
    // A fit driven to fitted values of exactly 0 or 1 stops yielding numbers.
    if (!std::isfinite(fit.dev)) return 0.0;
    if (likelihoodRatio) return fit.dev;

    double score = 0.0;
    for (std::size_t s = 0; s < table.size(); ++s) {
        const double mu = fit.fitted_vect[s];
        if (mu > 0.0 && mu < 1.0) {
            score += scoreTerm(table.totals_vect[s], table.succesfractions_vect[s], mu);
        }
    }
    return finiteOrZero(score);
}

}  // namespace zovek
