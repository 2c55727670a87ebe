// Weighted least-squares fit of cell means on a small integer design, by an LDL decomposition
// that drops aliased coefficients; the fitted model can then be extended by one 0/1 indicator
// column by bordering the decomposition. Shared by the epistasis and additive tests and the
// main-effect adjusted pair statistic.
//
// The fit comes in two parts. The design part (`LeastSquaresDesign`: the design rows, the cell
// sizes as weights and the decomposition) depends on the cell sizes alone, which every
// permutation of the trait shares; the response part (`LeastSquaresResponse`: right-hand sides,
// coefficients and residual sums of squares) depends on the cell means. The response part is
// written once over lane types (`ScalarLanes` for one trait vector, or a vector of doubles
// holding one trait vector per lane), every lane making the operations of the one-vector fit in
// the same order.
#pragma once

#include "stats/LaneInline.hpp"

#include <cstddef>
#include <cstdint>

#include "stats/LogisticFitPasses.hpp"
#include "stats/SmallBuffer.hpp"

namespace zovek {

namespace least_squares {
/// Pivots at or below this leave a column (from the third on) or an indicator out of the model.
constexpr double kAliasedPivot = 1e-12;
}  // namespace least_squares

/// The design, its weights and its decomposition.
class LeastSquaresDesign {
  public:
    /// Room for `maxRows` cells and a design of `columns` coefficients.
    LeastSquaresDesign(std::size_t maxRows, std::size_t columns);

    /// Appends a cell of `size` subjects; returns its design row (`columns` entries, 0), which
    /// the caller fills.
    std::uint16_t* addRow(std::uint64_t size);

    /// Decomposes the design. Columns from the third on whose pivot falls below 1e-12 are
    /// dropped. Returns false when no fit exists (no cell, or a non-positive pivot in one of the
    /// first two columns, which are never dropped).
    bool decompose();

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    /// Coefficients kept by the decomposition.
    std::size_t kept() const { return kept_; }
    /// Row u's entry of kept coefficient k.
    double entry(std::size_t u, std::size_t k) const {
        return static_cast<double>(model_mat_[u * columns_ + kept_columns_[k]]);
    }
    double size(std::size_t u) const { return static_cast<double>(sizes_vect_[u]); }
    /// Entry t of row k of the unit lower factor, t < k < kept().
    double lower(std::size_t k, std::size_t t) const { return lower_mat_[k * stride_ + t]; }
    double diag(std::size_t k) const { return diag_vect_[k]; }

    /// The indicator column `flag` (one 0/1 entry per row) bordered onto the decomposition:
    /// writes its row of the unit lower factor (kept() entries) and returns its pivot. `V` is a
    /// double, or a vector of doubles holding one indicator per lane; `Lanes` gives the storage.
    template <class Lanes, class V>
    ZOVEK_LANE_INLINE V border(const V* flag, V* lowerRow) const {
        LaneBuffer<Lanes, V, kSmallColumns> infoRow(kept_, V{});
        for (std::size_t k = 0; k < kept_; ++k) {
            V cross{};
            for (std::size_t u = 0; u < rows_; ++u) cross += entry(u, k) * flag[u] * size(u);
            infoRow[k] = cross;
        }
        V infoDiag{};
        for (std::size_t u = 0; u < rows_; ++u) infoDiag += flag[u] * size(u);
        return borderPivot(infoRow.data(), infoDiag, lowerRow);
    }

  private:
    // One more row of the unit lower factor against the kept columns, given that column's
    // cross products with them; returns its pivot.
    template <class V>
    ZOVEK_LANE_INLINE V borderPivot(const V* infoRow, V infoDiag, V* lowerRow) const {
        for (std::size_t t = 0; t < kept_; ++t) {
            V accumulated{};
            for (std::size_t k = 0; k < t; ++k) {
                accumulated += lowerRow[k] * lower_mat_[t * stride_ + k] * diag_vect_[k];
            }
            lowerRow[t] = (infoRow[t] - accumulated) / diag_vect_[t];
        }
        V accumulated{};
        for (std::size_t k = 0; k < kept_; ++k) {
            accumulated += lowerRow[k] * lowerRow[k] * diag_vect_[k];
        }
        return infoDiag - accumulated;
    }

    std::size_t columns_;
    std::size_t stride_;  ///< kept coefficients plus one indicator
    std::size_t rows_ = 0;
    std::size_t kept_ = 0;
    SmallBuffer<std::uint16_t, kSmallCells*(kSmallColumns - 1)> model_mat_;
    SmallBuffer<std::uint64_t, kSmallCells> sizes_vect_;
    SmallBuffer<std::uint16_t, kSmallColumns> kept_columns_;
    SmallBuffer<double, kSmallColumns * kSmallColumns> lower_mat_;  ///< kept × kept, unit lower
    SmallBuffer<double, kSmallColumns> diag_vect_;
};

/// The fit of the cell means on a decomposed design: `Lanes::Value` per lane.
template <class Lanes>
class LeastSquaresResponse {
    using Value = typename Lanes::Value;

  public:
    ZOVEK_LANE_INLINE explicit LeastSquaresResponse(const LeastSquaresDesign& design)
        : design_(design),
          rhs_vect_(design.columns() + 1, Value{}),
          beta_vect_(design.columns() + 1, Value{}) {}

    /// Fits `means` (one per design row); `SSE` is the within-cell sum of squares. Returns the
    /// residual sum of squares of the fitted model over all subjects.
    ZOVEK_LANE_INLINE Value fit(const Value* means, Value SSE) {
        SSE_ = SSE;
        const std::size_t kept = design_.kept();
        for (std::size_t k = 0; k < kept; ++k) {
            Value rhs{};
            for (std::size_t u = 0; u < design_.rows(); ++u) {
                rhs += design_.entry(u, k) * design_.size(u) * means[u];
            }
            rhs_vect_[k] = rhs;
        }
        return solveResidual<double>(false, means, nullptr, nullptr, 0.0);
    }

    /// The residual sum of squares of the fitted model extended by the indicator column `flag`,
    /// given its row of the unit lower factor and its pivot (from `LeastSquaresDesign::border`,
    /// not aliased); sets the indicator's coefficient. `F` is a double (one indicator for every
    /// lane) or `Value`.
    template <class F>
    ZOVEK_LANE_INLINE Value extend(const Value* means, const F* flag, const F* lowerRow, F pivot,
                                   Value& indicatorBeta) {
        Value rhs{};
        for (std::size_t u = 0; u < design_.rows(); ++u) {
            rhs += flag[u] * design_.size(u) * means[u];
        }
        rhs_vect_[design_.kept()] = rhs;
        const Value residual = solveResidual(true, means, flag, lowerRow, pivot);
        indicatorBeta = beta_vect_[design_.kept()];
        return residual;
    }

  private:
    // Forward substitution, scaling and back substitution over the kept coefficients (and the
    // indicator's, `withIndicator`), then the residual sum of squares of the fitted cell means
    // added to the within-cell one.
    template <class F>
    ZOVEK_LANE_INLINE Value solveResidual(bool withIndicator, const Value* means, const F* flag,
                                          const F* lowerRow, F pivot) {
        const std::size_t kept = design_.kept();
        const std::size_t dim = kept + (withIndicator ? 1 : 0);
        LaneBuffer<Lanes, Value, kSmallColumns> scaled(dim, Value{});
        for (std::size_t k = 0; k < kept; ++k) {
            Value accumulated{};
            for (std::size_t t = 0; t < k; ++t) accumulated += design_.lower(k, t) * scaled[t];
            scaled[k] = rhs_vect_[k] - accumulated;
        }
        if (withIndicator) {
            Value accumulated{};
            for (std::size_t t = 0; t < kept; ++t) accumulated += lowerRow[t] * scaled[t];
            scaled[kept] = rhs_vect_[kept] - accumulated;
        }
        for (std::size_t k = 0; k < kept; ++k) scaled[k] = scaled[k] / design_.diag(k);
        if (withIndicator) scaled[kept] = scaled[kept] / pivot;
        // The last coefficient takes nothing off: x − (+0) is x exactly.
        for (std::size_t k = dim; k-- > 0;) {
            Value accumulated{};
            for (std::size_t t = k + 1; t < kept; ++t) {
                accumulated += design_.lower(t, k) * beta_vect_[t];
            }
            if (withIndicator && k < kept) accumulated += lowerRow[k] * beta_vect_[kept];
            beta_vect_[k] = scaled[k] - accumulated;
        }

        Value residual{};
        for (std::size_t u = 0; u < design_.rows(); ++u) {
            Value fitted{};
            for (std::size_t k = 0; k < kept; ++k) fitted += design_.entry(u, k) * beta_vect_[k];
            if (withIndicator) fitted += flag[u] * beta_vect_[kept];
            const Value deviation = means[u] - fitted;
            residual += design_.size(u) * (deviation * deviation);
        }
        return SSE_ + residual;
    }

    const LeastSquaresDesign& design_;
    LaneBuffer<Lanes, Value, kSmallColumns> rhs_vect_;
    LaneBuffer<Lanes, Value, kSmallColumns> beta_vect_;
    Value SSE_{};
};

/// Both parts over one trait vector, cell by cell.
class WeightedLeastSquares {
  public:
    /// Room for `maxRows` cells and a design of `columns` coefficients.
    WeightedLeastSquares(std::size_t maxRows, std::size_t columns);
    WeightedLeastSquares(const WeightedLeastSquares&) = delete;
    WeightedLeastSquares& operator=(const WeightedLeastSquares&) = delete;

    /// Appends a cell with its size and mean; returns its design row (`columns` entries, 0),
    /// which the caller fills.
    std::uint16_t* addRow(std::uint64_t size, double mean);

    /// Fits the design; `SSE` is the within-cell sum of squares. Returns false when no fit
    /// exists (see `LeastSquaresDesign::decompose`).
    bool fit(double SSE);

    std::size_t dimfull() const { return design_.rows(); }
    /// Coefficients kept by the fit.
    std::size_t dimred() const { return design_.kept(); }
    /// Residual sum of squares of the fitted model over all subjects.
    double SSE_red() const { return SSE_red_; }

    /// Fits the model extended by the indicator column `flag` (one 0/1 entry per row). Returns
    /// false when the indicator is aliased (pivot <= 1e-12); otherwise sets the extended residual
    /// sum of squares and the indicator's coefficient.
    bool extend(const std::uint8_t* flag, double& SSE_extended, double& indicatorBeta);

  private:
    LeastSquaresDesign design_;
    SmallBuffer<double, kSmallCells> means_vect_;
    LeastSquaresResponse<ScalarLanes> response_;
    double SSE_red_ = 0.0;
};

}  // namespace zovek
