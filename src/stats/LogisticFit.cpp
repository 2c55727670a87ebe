// Iteratively reweighted least squares for the main-effect logistic models of a pair.
#include "stats/LogisticFit.hpp"

#include <cmath>

#include "stats/BinaryTableTests.hpp"

namespace zovek {
namespace {

using CellValues = SmallBuffer<double, kSmallCells>;
using SquareMatrix = SmallBuffer<double, kLogisticInlineColumns * kLogisticInlineColumns>;
using ColumnFlags = SmallBuffer<std::uint8_t, kLogisticInlineColumns>;  // 1: aliased

constexpr double kAliasedPivot = 1e-12;
constexpr double kConvergence = 1e-8;

// Deviance of the fitted values against the observed proportions.
double devianceOf(const LogisticTable& table, const CellValues& fitted) {
    double sum = 0.0;
    for (std::size_t s = 0; s < table.size(); ++s) {
        const double y = table.succesfractions_vect[s];
        const double mu = fitted[s];
        sum += countTimesLog(table.affected_vect[s], y / mu) +
               countTimesLog(table.unaffected_vect[s], (1.0 - y) / (1.0 - mu));
    }
    return 2.0 * sum;
}

// Deviance of the intercept-only model.
double nullDeviance(const LogisticTable& table) {
    double cellTerms = 0.0;
    for (std::size_t s = 0; s < table.size(); ++s) {
        const double y = table.succesfractions_vect[s];
        cellTerms += countTimesLog(table.affected_vect[s], y) +
                     countTimesLog(table.unaffected_vect[s], 1.0 - y);
    }
    return 2.0 * (totalsEntropyTerm(table.affected_amount, table.unaffected_amount) + cellTerms);
}

// One weighted least-squares step: the coefficients of the working values on the columns
// still in the model, by info = L D Lᵀ. Marks the columns found aliased in `aliased`.
void solveWeightedStep(const LogisticDesign& X, const CellValues& weights,
                       const CellValues& working, ColumnFlags& aliased, double* beta) {
    const std::size_t P = X.cols;
    const std::size_t K = X.rows;
    SquareMatrix info(P * P, 0.0);
    SquareMatrix lower(P * P, 0.0);
    SmallBuffer<double, kLogisticInlineColumns> diag(P, 0.0);

    for (std::size_t s = 0; s < P; ++s) {
        if (aliased[s]) continue;
        for (std::size_t t = 0; t <= s; ++t) {
            if (aliased[t]) continue;
            double entry = 0.0;
            for (std::size_t cell = 0; cell < K; ++cell) {
                entry += X.at(cell, s) * weights[cell] * X.at(cell, t);
            }
            info[s * P + t] = entry;
        }
    }

    for (std::size_t c = 0; c < P; ++c) {
        if (aliased[c]) continue;
        for (std::size_t k = 0; k < c; ++k) {
            if (aliased[k]) continue;
            double entry = info[c * P + k];
            for (std::size_t m = 0; m < k; ++m) {
                if (!aliased[m]) entry -= lower[c * P + m] * lower[k * P + m] * diag[m];
            }
            lower[c * P + k] = entry / diag[k];
        }
        double pivot = info[c * P + c];
        for (std::size_t k = 0; k < c; ++k) {
            if (!aliased[k]) pivot -= lower[c * P + k] * lower[c * P + k] * diag[k];
        }
        diag[c] = pivot;
        // The intercept and the first effect column always stay in the model.
        if (c >= 2 && pivot < kAliasedPivot) aliased[c] = 1;
    }

    for (std::size_t t = 0; t < P; ++t) {
        beta[t] = 0.0;
        if (aliased[t]) continue;
        for (std::size_t cell = 0; cell < K; ++cell) {
            beta[t] += X.at(cell, t) * weights[cell] * working[cell];
        }
    }
    for (std::size_t j = 1; j < P; ++j) {
        if (aliased[j]) continue;
        for (std::size_t l = 0; l < j; ++l) {
            if (!aliased[l]) beta[j] -= lower[j * P + l] * beta[l];
        }
    }
    for (std::size_t j = 0; j < P; ++j) {
        if (!aliased[j]) beta[j] /= diag[j];
    }
    for (std::size_t j = P; j-- > 0;) {
        if (aliased[j]) continue;
        for (std::size_t k = j + 1; k < P; ++k) {
            if (!aliased[k]) beta[j] -= lower[k * P + j] * beta[k];
        }
    }
}

}  // namespace

LogisticFit fitLogisticModel(const LogisticTable& table, const LogisticDesign& design) {
    const std::size_t K = table.size();
    const std::size_t P = design.cols;
    const double A = static_cast<double>(table.affected_amount);
    const double U = static_cast<double>(table.unaffected_amount);
    const double N = A + U;

    LogisticFit fit;
    fit.fitted_vect.assign(K, A / N);
    fit.weights_vect.assign(K, 0.0);
    CellValues linpred_vect(K, std::log(A / U));
    CellValues working_vect(K, 0.0);
    ColumnFlags aliased(P, 0);
    SmallBuffer<double, kLogisticInlineColumns> beta_vect(P, 0.0);

    double devold = nullDeviance(table);
    for (unsigned it = 0;;) {
        for (std::size_t s = 0; s < K; ++s) {
            const double mu = fit.fitted_vect[s];
            const double eta = linpred_vect[s];
            const double y = table.succesfractions_vect[s];
            if (mu == 0.0) {
                working_vect[s] = eta - 1.0;
            } else if (mu == 1.0) {
                working_vect[s] = eta + 1.0;
            } else {
                working_vect[s] = eta + (y - mu) / (mu * (1.0 - mu));
            }
            fit.weights_vect[s] = static_cast<double>(table.totals_vect[s]) * mu * (1.0 - mu);
        }
        solveWeightedStep(design, fit.weights_vect, working_vect, aliased, beta_vect.data());
        for (std::size_t s = 0; s < K; ++s) {
            double eta = 0.0;
            for (std::size_t t = 0; t < P; ++t) {
                if (!aliased[t]) eta += design.at(s, t) * beta_vect[t];
            }
            linpred_vect[s] = eta;
            fit.fitted_vect[s] = 1.0 / (1.0 + std::exp(-eta));
        }
        fit.dev = devianceOf(table, fit.fitted_vect);
        fit.passes = it + 1;
        if (std::fabs(fit.dev - devold) / (std::fabs(fit.dev) + 0.1) < kConvergence) break;
        if (++it >= kLogisticMaxPasses) break;
        devold = fit.dev;
    }

    for (std::uint16_t t = 0; t < P; ++t) {
        if (!aliased[t]) fit.columns.push_back(t);
    }
    return fit;
}

}  // namespace zovek
