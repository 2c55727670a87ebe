// Iteratively reweighted least squares for the main-effect logistic models of a pair: the fit of
// LogisticFitPasses.hpp on the one table of a call.
#include "stats/LogisticFit.hpp"

#include "stats/LogisticFitPasses.hpp"

namespace zovek {

LogisticFit fitLogisticModel(const LogisticTable& table, const LogisticDesign& design) {
    const std::size_t K = table.size();
    SmallBuffer<double, kSmallCells> affected(K, 0.0);
    SmallBuffer<double, kSmallCells> unaffected(K, 0.0);
    SmallBuffer<double, kSmallCells> totals(K, 0.0);
    for (std::size_t s = 0; s < K; ++s) {
        affected[s] = static_cast<double>(table.affected_vect[s]);
        unaffected[s] = static_cast<double>(table.unaffected_vect[s]);
        totals[s] = static_cast<double>(table.totals_vect[s]);
    }
    LogisticCells<ScalarLanes> cells;
    cells.K = K;
    cells.affected = affected.data();
    cells.unaffected = unaffected.data();
    cells.succesfractions = table.succesfractions_vect.data();
    cells.totals = totals.data();
    cells.affected_amount = static_cast<double>(table.affected_amount);
    cells.unaffected_amount = static_cast<double>(table.unaffected_amount);
    const LogisticFitLanes<ScalarLanes> lanes = fitLogisticLanes(cells, design);

    LogisticFit fit;
    fit.fitted_vect = lanes.fitted_vect;
    fit.weights_vect = lanes.weights_vect;
    fit.dev = lanes.dev;
    fit.passes = static_cast<unsigned>(lanes.passes);
    for (std::uint16_t t = 0; t < design.cols; ++t) {
        if (!lanes.aliased[t]) fit.columns.push_back(t);
    }
    return fit;
}

}  // namespace zovek
