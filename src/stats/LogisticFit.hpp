// Logistic regression of the cell proportions of a retained genotype table on a main-effect
// design, fitted by iteratively reweighted least squares with an LDL decomposition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/SmallBuffer.hpp"
#include "stats/LogisticFitPasses.hpp"
#include "stats/LogisticTable.hpp"

namespace zovek {

struct LogisticFit {
    /// Design columns still in the model, in order (aliased columns removed).
    SmallBuffer<std::uint16_t, kLogisticInlineColumns> columns;
    SmallBuffer<double, kSmallCells> fitted_vect;   ///< μ after the last update
    SmallBuffer<double, kSmallCells> weights_vect;  ///< w of the last pass
    double dev = 0.0;                                            ///< residual deviance
    unsigned passes = 0;
};

/// The counts of a table as doubles, in the form the fit of one table reads them; the
/// proportions are read from `table`, which must outlive this object.
class LogisticTableCells {
  public:
    explicit LogisticTableCells(const LogisticTable& table);
    LogisticTableCells(const LogisticTableCells&) = delete;
    LogisticTableCells& operator=(const LogisticTableCells&) = delete;

    const LogisticCells<ScalarLanes>& cells() const { return cells_; }

  private:
    SmallBuffer<double, kSmallCells> affected_;
    SmallBuffer<double, kSmallCells> unaffected_;
    SmallBuffer<double, kSmallCells> totals_;
    LogisticCells<ScalarLanes> cells_;
};

/// Fits the design (at least two columns) to the table. Starts from the overall proportion;
/// stops when the relative change of the deviance, |dev − devold| / (|dev| + 0.1), falls below
/// 1e-8, or after 25 passes. A column from the third on whose pivot falls below 1e-12 is
/// aliased with earlier ones and leaves the model for the rest of the fit.
LogisticFit fitLogisticModel(const LogisticTable& table, const LogisticDesign& design);

}  // namespace zovek
