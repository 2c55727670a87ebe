// LDL decomposition of the weighted least-squares design with aliased-coefficient dropping, and
// the one-vector fit with its bordered one-column extension.
#include "stats/WeightedLeastSquares.hpp"

namespace zovek {

// The weighted cross products of the design columns are factored into a unit lower triangle and a
// diagonal, and that one factor serves both the fit and a later extension by an indicator. Rows
// are appended first, `fit` then decomposes the design and solves for the stored means, and
// `extend` borders the factor with one more row. `extend` reuses the right-hand sides that `fit`
// left in the response part, so it needs a successful `fit` before it, with no row added in
// between.
LeastSquaresDesign::LeastSquaresDesign(std::size_t maxRows, std::size_t columns)
    : columns_(columns),
      stride_(columns + 1),
      model_mat_(maxRows * columns),
      sizes_vect_(maxRows),
      kept_columns_(columns),
      lower_mat_((columns + 1) * (columns + 1)),
      diag_vect_(columns + 1) {}

std::uint16_t* LeastSquaresDesign::addRow(std::uint64_t size) {
    // The index is not checked, so at most `maxRows` rows may be appended.
    sizes_vect_[rows_] = size;
    return model_mat_.data() + rows_++ * columns_;
}

bool LeastSquaresDesign::decompose() {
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
        // The row goes to the next free slot; if the column is dropped, `kept_` stays put and the
        // next column overwrites it.
        double* lowerRow = lower_mat_.data() + kept_ * stride_;
        const double pivot = borderPivot(infoRow.data(), info_mat[s * columns_ + s], lowerRow);
        // With cells of 10 and 20 subjects and columns (1,1), (0,1), (1,1), the pivots are 30,
        // about 6.67 and 0, so the third column is dropped.
        if (s >= 2 && pivot < least_squares::kAliasedPivot) continue;
        // The negated test also turns down a NaN pivot, which the comparison above lets through.
        if (!(pivot > 0.0)) return false;
        diag_vect_[kept_] = pivot;
        kept_columns_[kept_++] = static_cast<std::uint16_t>(s);
    }
    return true;
}

WeightedLeastSquares::WeightedLeastSquares(std::size_t maxRows, std::size_t columns)
    : design_(maxRows, columns), means_vect_(maxRows), response_(design_) {}

std::uint16_t* WeightedLeastSquares::addRow(std::uint64_t size, double mean) {
    // Stored before `addRow`, which advances `rows()`.
    means_vect_[design_.rows()] = mean;
    return design_.addRow(size);
}

bool WeightedLeastSquares::fit(double SSE) {
    if (!design_.decompose()) return false;
    SSE_red_ = response_.fit(means_vect_.data(), SSE);
    return true;
}

bool WeightedLeastSquares::extend(const std::uint8_t* flag, double& SSE_extended,
                                  double& indicatorBeta) {
    const std::size_t rows = design_.rows();
    SmallBuffer<double, kSmallCells> flags(rows);
    for (std::size_t u = 0; u < rows; ++u) flags[u] = static_cast<double>(flag[u]);
    SmallBuffer<double, kSmallColumns> lowerRow(design_.kept());
    const double pivot = design_.border<ScalarLanes>(flags.data(), lowerRow.data());
    // On this return neither output is written.
    if (!(pivot > least_squares::kAliasedPivot)) return false;
    SSE_extended =
        response_.extend(means_vect_.data(), flags.data(), lowerRow.data(), pivot, indicatorBeta);
    return true;
}

}  // namespace zovek
