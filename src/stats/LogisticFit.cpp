// Iteratively reweighted least squares for the main-effect logistic models of a pair: the fit of
// LogisticFitPasses.hpp on the one table of a call.
#include "stats/LogisticFit.hpp"

namespace zovek {

// Converts a table's integer counts to doubles and exposes them as a view, which fitLogisticModel
// passes to the shared lane fit as a single lane. The view points into this object's own buffers
// and into the table's proportions, so both must stay alive while it is read.
LogisticTableCells::LogisticTableCells(const LogisticTable& table) {
    const std::size_t K = table.size();
    affected_.assign(K, 0.0);
    unaffected_.assign(K, 0.0);
    totals_.assign(K, 0.0);
    for (std::size_t s = 0; s < K; ++s) {
        affected_[s] = static_cast<double>(table.affected_vect[s]);
        unaffected_[s] = static_cast<double>(table.unaffected_vect[s]);
        totals_[s] = static_cast<double>(table.totals_vect[s]);
    }
    // Pointers are taken only after the buffers have their final size. The start member stays
    // null, so the fit computes its own starting values.
    cells_.K = K;
    cells_.affected = affected_.data();
    cells_.unaffected = unaffected_.data();
    cells_.succesfractions = table.succesfractions_vect.data();
    cells_.totals = totals_.data();
    cells_.affected_amount = static_cast<double>(table.affected_amount);
    cells_.unaffected_amount = static_cast<double>(table.unaffected_amount);
}

LogisticFit fitLogisticModel(const LogisticTable& table, const LogisticDesign& design) {
    const LogisticTableCells counts(table);
    const LogisticFitLanes<ScalarLanes> lanes = fitLogisticLanes(counts.cells(), design, true);
    LogisticFit fit;
    fit.fitted_vect = lanes.fitted_vect;
    fit.weights_vect = lanes.weights_vect;
    fit.dev = lanes.dev;
    fit.passes = static_cast<unsigned>(lanes.passes);
    // Collects the surviving columns in ascending order: with column 2 of 0 to 3 aliased, the list
    // is 0, 1, 3.
    for (std::uint16_t t = 0; t < design.cols; ++t) {
        if (!lanes.aliased[t]) fit.columns.push_back(t);
    }
    return fit;
}

}  // namespace zovek
