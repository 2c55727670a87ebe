// LDL fit of the weighted least-squares design with aliased-coefficient dropping and the
// bordered one-column extension.
#include "stats/WeightedLeastSquares.hpp"

namespace zovek {
namespace {

constexpr double kAliasedPivot = 1e-12;

}  // namespace

WeightedLeastSquares::WeightedLeastSquares(std::size_t maxRows, std::size_t columns)
    : columns_(columns),
      stride_(columns + 1),
      model_mat_(maxRows * columns),
      sizes_vect_(maxRows),
      means_vect_(maxRows),
      kept_columns_(columns),
      lower_mat_((columns + 1) * (columns + 1)),
      diag_vect_(columns + 1),
      rhs_vect_(columns + 1),
      beta_vect_(columns + 1) {}

std::uint16_t* WeightedLeastSquares::addRow(std::uint64_t size, double mean) {
    sizes_vect_[rows_] = size;
    means_vect_[rows_] = mean;
    return model_mat_.data() + rows_++ * columns_;
}

double WeightedLeastSquares::entry(std::size_t u, std::size_t k, const std::uint8_t* flag) const {
    return k < kept_ ? static_cast<double>(model_mat_[u * columns_ + kept_columns_[k]])
                     : static_cast<double>(flag[u]);
}

// One more row of the unit lower factor against the kept columns, given that column's
// cross products with them; returns its pivot.
double WeightedLeastSquares::borderPivot(const double* infoRow, double infoDiag,
                                         double* lowerRow) const {
    for (std::size_t t = 0; t < kept_; ++t) {
        double accumulated = 0.0;
        for (std::size_t k = 0; k < t; ++k) {
            accumulated += lowerRow[k] * lower_mat_[t * stride_ + k] * diag_vect_[k];
        }
        lowerRow[t] = (infoRow[t] - accumulated) / diag_vect_[t];
    }
    double accumulated = 0.0;
    for (std::size_t k = 0; k < kept_; ++k) {
        accumulated += lowerRow[k] * lowerRow[k] * diag_vect_[k];
    }
    return infoDiag - accumulated;
}

bool WeightedLeastSquares::fit(double SSE) {
    SSE_ = SSE;
    kept_ = 0;
    if (rows_ == 0) return false;

    SmallBuffer<double, kSmallColumns * kSmallColumns> info_mat(columns_ * columns_);
    for (std::size_t s = 0; s < columns_; ++s) {
        for (std::size_t t = 0; t <= s; ++t) {
            double cross = 0.0;
            for (std::size_t u = 0; u < rows_; ++u) {
                cross += static_cast<double>(model_mat_[u * columns_ + s]) *
                         static_cast<double>(model_mat_[u * columns_ + t]) *
                         static_cast<double>(sizes_vect_[u]);
            }
            info_mat[s * columns_ + t] = cross;
        }
    }

    SmallBuffer<double, kSmallColumns> infoRow(columns_);
    for (std::size_t s = 0; s < columns_; ++s) {
        for (std::size_t k = 0; k < kept_; ++k)
            infoRow[k] = info_mat[s * columns_ + kept_columns_[k]];
        double* lowerRow = lower_mat_.data() + kept_ * stride_;
        const double pivot = borderPivot(infoRow.data(), info_mat[s * columns_ + s], lowerRow);
        if (s >= 2 && pivot < kAliasedPivot) continue;
        if (!(pivot > 0.0)) return false;
        diag_vect_[kept_] = pivot;
        kept_columns_[kept_++] = static_cast<std::uint16_t>(s);
    }

    for (std::size_t k = 0; k < kept_; ++k) {
        double rhs = 0.0;
        for (std::size_t u = 0; u < rows_; ++u) {
            rhs += static_cast<double>(model_mat_[u * columns_ + kept_columns_[k]]) *
                   static_cast<double>(sizes_vect_[u]) * means_vect_[u];
        }
        rhs_vect_[k] = rhs;
    }
    SSE_red_ = solveResidual(kept_, nullptr);
    return true;
}

bool WeightedLeastSquares::extend(const std::uint8_t* flag, double& SSE_extended,
                                  double& indicatorBeta) {
    SmallBuffer<double, kSmallColumns> infoRow(kept_);
    for (std::size_t k = 0; k < kept_; ++k) {
        double cross = 0.0;
        for (std::size_t u = 0; u < rows_; ++u) {
            cross += entry(u, k, flag) * static_cast<double>(flag[u]) *
                     static_cast<double>(sizes_vect_[u]);
        }
        infoRow[k] = cross;
    }
    double infoDiag = 0.0;
    double rhs = 0.0;
    for (std::size_t u = 0; u < rows_; ++u) {
        infoDiag += static_cast<double>(flag[u]) * static_cast<double>(sizes_vect_[u]);
        rhs += static_cast<double>(flag[u]) * static_cast<double>(sizes_vect_[u]) * means_vect_[u];
    }
    // The indicator's row and pivot go into the slot after the kept coefficients.
    const double pivot = borderPivot(infoRow.data(), infoDiag, lower_mat_.data() + kept_ * stride_);
    if (!(pivot > kAliasedPivot)) return false;
    diag_vect_[kept_] = pivot;
    rhs_vect_[kept_] = rhs;
    SSE_extended = solveResidual(kept_ + 1, flag);
    indicatorBeta = beta_vect_[kept_];
    return true;
}

// Forward substitution, scaling and back substitution over the first `dim` coefficients, then
// the residual sum of squares of the fitted cell means added to the within-cell one.
double WeightedLeastSquares::solveResidual(std::size_t dim, const std::uint8_t* flag) {
    SmallBuffer<double, kSmallColumns> scaled(dim);
    for (std::size_t k = 0; k < dim; ++k) {
        double accumulated = 0.0;
        for (std::size_t t = 0; t < k; ++t) accumulated += lower_mat_[k * stride_ + t] * scaled[t];
        scaled[k] = rhs_vect_[k] - accumulated;
    }
    for (std::size_t k = 0; k < dim; ++k) scaled[k] = scaled[k] / diag_vect_[k];
    beta_vect_[dim - 1] = scaled[dim - 1];
    for (std::size_t k = dim - 1; k-- > 0;) {
        double accumulated = 0.0;
        for (std::size_t t = k + 1; t < dim; ++t) {
            accumulated += lower_mat_[t * stride_ + k] * beta_vect_[t];
        }
        beta_vect_[k] = scaled[k] - accumulated;
    }

    double residual = 0.0;
    for (std::size_t u = 0; u < rows_; ++u) {
        double fitted = 0.0;
        for (std::size_t k = 0; k < dim; ++k) fitted += entry(u, k, flag) * beta_vect_[k];
        const double deviation = means_vect_[u] - fitted;
        residual += static_cast<double>(sizes_vect_[u]) * (deviation * deviation);
    }
    return SSE_ + residual;
}

}  // namespace zovek
