// Score tests of cell indicators beyond a fitted logistic main-effect model.
#include "stats/BinaryAdjustedPair.hpp"

#include <cmath>

#include "stats/BinaryChiSquare.hpp"
#include "stats/HouseholderProjection.hpp"
#include "stats/LogisticFit.hpp"
#include "stats/LogisticTable.hpp"

namespace zovek {
namespace {

using CellValues = SmallBuffer<double, kSmallCells>;

constexpr double kNoInformation = 1e-24;

struct ScoreTest {
    double score = 0.0;
    double info = 0.0;
};

// Score and information of adding `indicator` (one 0/1 value per non-empty cell) to the model.
ScoreTest indicatorScoreTest(const HouseholderProjection& projection, const double* indicator,
                             const CellValues& weights, const CellValues& residuals) {
    CellValues ortho_vect(weights.size(), 0.0);
    projection.orthogonalPart(indicator, ortho_vect.data());
    ScoreTest test;
    for (std::size_t s = 0; s < weights.size(); ++s) {
        test.info += ortho_vect[s] * ortho_vect[s] * weights[s];
        test.score += ortho_vect[s] * weights[s] * residuals[s];
    }
    return test;
}

double groupTest(const HouseholderProjection& projection, const CellValues& indicator,
                 const CellValues& weights, const CellValues& residuals) {
    const ScoreTest test = indicatorScoreTest(projection, indicator.data(), weights, residuals);
    return test.info > kNoInformation ? finiteOrZero(test.score * test.score / test.info) : 0.0;
}

// The second design column must vary over the non-empty cells for the fit to be defined.
bool secondColumnVaries(const LogisticDesign& design) {
    for (std::size_t s = 0; s < design.rows; ++s) {
        if (design.at(s, 1) != 0.0) return true;
    }
    return false;
}

}  // namespace

BinaryAdjustedPair analyseAdjustedPair(const BinaryCellCounts& cells, bool adjustSnp1,
                                       bool adjustSnp2, AdjustOption adjustOption,
                                       std::uint16_t minGroupSize, double criticalValue) {
    const LogisticTable table = makeLogisticTable(cells);
    BinaryAdjustedPair result;
    result.rows = table.rows;
    result.cols = table.cols;
    result.hlo_matrix.assign(static_cast<std::size_t>(table.rows) * table.cols, 'O');
    if (cells.affected_amount == 0 || cells.unaffected_amount == 0) return result;

    const LogisticDesign design = adjustmentDesign(table, adjustOption, adjustSnp1, adjustSnp2);
    if (design.cols < 2 || !secondColumnVaries(design)) return result;
    const LogisticFit fit = fitLogisticModel(table, design);
    const std::size_t K = table.size();
    if (!std::isfinite(fit.dev) || fit.columns.size() > K) return result;
    result.modelColumns = fit.columns.size();

    CellValues residuals_vect(K, 0.0);
    for (std::size_t s = 0; s < K; ++s) {
        const double mu = fit.fitted_vect[s];
        if (mu == 1.0) {
            residuals_vect[s] = 1.0;
        } else if (mu == 0.0) {
            residuals_vect[s] = -1.0;
        } else {
            residuals_vect[s] = (table.succesfractions_vect[s] - mu) / (mu * (1.0 - mu));
        }
    }
    const HouseholderProjection projection(design, fit.columns.data(), fit.columns.size(),
                                           fit.weights_vect.data());

    CellValues indicator_H(K, 0.0);
    CellValues indicator_L(K, 0.0);
    CellValues cellIndicator(K, 0.0);
    bool occur_H = false;
    bool occur_L = false;
    for (std::size_t l = 0; l < K; ++l) {
        if (table.totals_vect[l] < minGroupSize) continue;
        cellIndicator[l] = 1.0;
        const ScoreTest test =
            indicatorScoreTest(projection, cellIndicator.data(), fit.weights_vect, residuals_vect);
        cellIndicator[l] = 0.0;
        // Negated comparisons leave a cell without a defined test 'O'.
        if (!(test.info > kNoInformation)) continue;
        const double test_cell = test.score * test.score / test.info;
        if (!(test_cell >= criticalValue)) continue;
        const bool higher = test.score > 0;
        if (higher) {
            indicator_H[l] = 1.0;
            occur_H = true;
        } else {
            indicator_L[l] = 1.0;
            occur_L = true;
        }
        result.hlo_matrix[static_cast<std::size_t>(table.row_vect[l]) * table.cols +
                          table.col_vect[l]] = higher ? 'H' : 'L';
    }

    result.test_H =
        occur_H ? groupTest(projection, indicator_H, fit.weights_vect, residuals_vect) : 0.0;
    result.test_L =
        occur_L ? groupTest(projection, indicator_L, fit.weights_vect, residuals_vect) : 0.0;
    result.statistic = result.test_H > result.test_L ? result.test_H : result.test_L;
    return result;
}

}  // namespace zovek
