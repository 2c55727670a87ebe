// Weighted least-squares projection onto the columns of a fitted logistic design, from the
// Householder decomposition √W X = Q R of the weighted design. Written once over lane types
// (LogisticFitPasses.hpp): one design weighted for one table, or for one table per vector lane,
// every lane making the operations of the one-table decomposition in the same order.
#pragma once

#include "stats/LaneInline.hpp"

#include <cstddef>
#include <cstdint>

#include "stats/LogisticFitPasses.hpp"
#include "stats/LogisticTable.hpp"
#include "stats/SmallBuffer.hpp"

namespace zovek {

template <class Lanes = ScalarLanes>
class HouseholderProjection {
    using Value = typename Lanes::Value;
    using Mask = typename Lanes::Mask;

  public:
    /// Decomposes the weighted design over the `columnCount` columns listed in `columns`; the
    /// design has one row per weight (at least `columnCount` rows).
    ZOVEK_LANE_INLINE HouseholderProjection(const LogisticDesign& design,
                                                 const std::uint16_t* columns,
                                                 std::size_t columnCount, const Value* weights)
        : K_(design.rows),
          P_(columnCount),
          X_(K_ * P_, Unfilled{}),
          sqrtWeights_(K_, Unfilled{}),
          R_mat_(K_ * P_, Unfilled{}),
          weightedQ_(K_ * P_, Unfilled{}) {
        LaneBuffer<Lanes, Value, kSmallCells * kSmallCells> Q_mat_(K_ * K_, Value{});
        for (std::size_t s = 0; s < K_; ++s) {
            sqrtWeights_[s] = Lanes::sqrt(weights[s]);
            for (std::size_t t = 0; t < P_; ++t) {
                X_[s * P_ + t] = design.at(s, columns[t]);
                R_mat_[s * P_ + t] = sqrtWeights_[s] * X_[s * P_ + t];
                if (X_[s * P_ + t] != 0.0) nonZero_.push_back(static_cast<std::uint16_t>(t));
            }
            nonZeroEnds_.push_back(static_cast<std::uint16_t>(nonZero_.size()));
            Q_mat_[s * K_ + s] = Value{} + 1.0;
        }
        for (std::size_t t = 0; t < P_; ++t) everyColumn_.push_back(static_cast<std::uint16_t>(t));

        // A square design needs no reflection for its last column.
        const std::size_t reflections = K_ == P_ ? K_ - 1 : P_;
        LaneBuffer<Lanes, Value, kSmallCells> u_vect(K_, Unfilled{});
        for (std::size_t c = 0; c < reflections; ++c) {
            Value alphasquared{};
            for (std::size_t i = c; i < K_; ++i)
                alphasquared += R_mat_[i * P_ + c] * R_mat_[i * P_ + c];
            const Value alphanorm = Lanes::sqrt(alphasquared);
            // Nothing to reflect below the diagonal: the lane keeps its R and Q.
            const Mask reflect = alphanorm != 0.0;
            if (Lanes::none(reflect)) continue;
            const Value Relement = R_mat_[c * P_ + c];
            for (std::size_t i = c + 1; i < K_; ++i) u_vect[i] = R_mat_[i * P_ + c];
            // The sign opposite to the diagonal entry avoids cancellation in u_c.
            const Mask nonPositive = Relement <= 0.0;
            u_vect[c] = Lanes::select(nonPositive, Relement - alphanorm, Relement + alphanorm);
            const Value halfunormsquared = alphanorm * (alphanorm + Lanes::abs(Relement));

            for (std::size_t j = c + 1; j < P_; ++j) {
                Value dot{};
                for (std::size_t i = c; i < K_; ++i) dot += u_vect[i] * R_mat_[i * P_ + j];
                const Value factor = dot / halfunormsquared;
                for (std::size_t i = c; i < K_; ++i) {
                    Value& entry = R_mat_[i * P_ + j];
                    entry = Lanes::select(reflect, entry - factor * u_vect[i], entry);
                }
            }
            Value& diagonal = R_mat_[c * P_ + c];
            diagonal =
                Lanes::select(reflect, Lanes::select(nonPositive, alphanorm, -alphanorm), diagonal);
            for (std::size_t i = c + 1; i < K_; ++i) {
                Value& entry = R_mat_[i * P_ + c];
                entry = Lanes::select(reflect, Value{}, entry);
            }

            for (std::size_t r = 0; r < K_; ++r) {
                Value dot{};
                for (std::size_t i = c; i < K_; ++i) dot += Q_mat_[r * K_ + i] * u_vect[i];
                const Value factor = dot / halfunormsquared;
                for (std::size_t i = c; i < K_; ++i) {
                    Value& entry = Q_mat_[r * K_ + i];
                    entry = Lanes::select(reflect, entry - factor * u_vect[i], entry);
                }
            }
        }

        // The projections only ever take Q₁ᵀ √W: its entries once, and whether all are finite.
        Mask infinite{};
        const Mask every = Value{} == Value{};
        for (std::size_t s = 0; s < K_; ++s) {
            for (std::size_t i = 0; i < P_; ++i) {
                const Value entry = Q_mat_[s * K_ + i] * sqrtWeights_[s];
                weightedQ_[s * P_ + i] = entry;
                infinite = infinite | Lanes::andNot(every, Lanes::finite(entry));
            }
        }
        weightedQFinite_ = Lanes::none(infinite);
    }

    /// The part of `vect` (one value per design row) that the columns do not explain:
    /// vect − X β, β the weighted least-squares coefficients of `vect` on the columns.
    ZOVEK_LANE_INLINE void orthogonalPart(const Value* vect, Value* ortho_vect) const {
        // β = R⁻¹ Q₁ᵀ √W vect, Q₁ the first P columns of Q.
        LaneBuffer<Lanes, Value, kLogisticInlineColumns> betaextra_vect(P_, Unfilled{});
        for (std::size_t i = 0; i < P_; ++i) {
            Value projected{};
            for (std::size_t s = 0; s < K_; ++s) projected += weightedQ_[s * P_ + i] * vect[s];
            betaextra_vect[i] = projected;
        }
        explainedParts(1, VectorEntries{vect}, betaextra_vect.data(), ortho_vect);
    }

    /// `orthogonalPart` of the indicator of design row `row`.
    ZOVEK_LANE_INLINE void orthogonalPartOfRow(std::size_t row, Value* ortho_vect) const {
        const std::uint16_t rows[1] = {static_cast<std::uint16_t>(row)};
        orthogonalPartsOfRows(rows, 1, ortho_vect);
    }

    /// `orthogonalPart` of the indicators of the `count` design rows `rows`, that of rows[r] at
    /// ortho_vects[r K .. r K + K). Their sums of Q₁ᵀ √W e_row hold one term that is not ±0
    /// when every entry is finite: 0 + that term, the sum's own bits. The rows are solved side
    /// by side, so that their divisions overlap.
    ZOVEK_LANE_INLINE void orthogonalPartsOfRows(const std::uint16_t* rows, std::size_t count,
                                                 Value* ortho_vects) const {
        const Value one = IndicatorEntries::one();
        if (!weightedQFinite_) {
            LaneBuffer<Lanes, Value, kSmallCells> indicator(K_, Value{});
            for (std::size_t r = 0; r < count; ++r) {
                indicator[rows[r]] = one;
                orthogonalPart(indicator.data(), ortho_vects + r * K_);
                indicator[rows[r]] = Value{};
            }
            return;
        }
        LaneBuffer<Lanes, Value, kSmallCells * kLogisticInlineColumns> betaextra_vects(
            count * P_, Unfilled{});
        for (std::size_t r = 0; r < count; ++r) {
            for (std::size_t i = 0; i < P_; ++i) {
                betaextra_vects[r * P_ + i] = Value{} + weightedQ_[rows[r] * P_ + i];
            }
        }
        explainedParts(count, IndicatorEntries{rows}, betaextra_vects.data(), ortho_vects);
    }

  private:
    // The vectors that `explainedParts` reads, entry s of vector r. Function objects of their
    // own rather than lambdas, whose calls would not be forced inline.
    struct VectorEntries {
        const Value* vect;
        ZOVEK_LANE_INLINE Value operator()(std::size_t, std::size_t s) const { return vect[s]; }
    };
    struct IndicatorEntries {
        const std::uint16_t* rows;
        ZOVEK_LANE_INLINE static Value one() { return Value{} + 1.0; }
        ZOVEK_LANE_INLINE Value operator()(std::size_t r, std::size_t s) const {
            return s == rows[r] ? one() : Value{};
        }
    };

    // For each of the `count` vectors, entry s of vector r `vect(r, s)`, with
    // betaextra_vects[r P ..] = Q₁ᵀ √W vect on entry: solves R β = Q₁ᵀ √W vect in place and
    // writes vect − X β to ortho_vects[r K ..]. Each vector takes the operations of its own solve
    // in their order; the vectors go side by side.
    template <class Entry>
    ZOVEK_LANE_INLINE void explainedParts(std::size_t count, const Entry& vect,
                                          Value* betaextra_vects, Value* ortho_vects) const {
        for (std::size_t i = P_; i-- > 0;) {
            for (std::size_t r = 0; r < count; ++r) {
                Value* betaextra_vect = betaextra_vects + r * P_;
                for (std::size_t k = i + 1; k < P_; ++k) {
                    betaextra_vect[i] -= R_mat_[i * P_ + k] * betaextra_vect[k];
                }
                betaextra_vect[i] /= R_mat_[i * P_ + i];
            }
        }
        // A design value of 0 adds 0 × β = ±0 to a row's explained part where every β is
        // finite: the sum starts at +0 and never becomes −0, so such terms leave it as it is,
        // and only the design's non-zero values are summed.
        const bool sparse = logistic_fit::allFinite<Lanes>(betaextra_vects, count * P_);
        for (std::size_t s = 0; s < K_; ++s) {
            const std::uint16_t* terms =
                sparse ? nonZero_.data() + (s == 0 ? 0 : nonZeroEnds_[s - 1]) : everyColumn_.data();
            const std::size_t termCount =
                sparse ? nonZeroEnds_[s] - (s == 0 ? 0 : nonZeroEnds_[s - 1]) : P_;
            for (std::size_t r = 0; r < count; ++r) {
                const Value* betaextra_vect = betaextra_vects + r * P_;
                Value explained{};
                for (std::size_t j = 0; j < termCount; ++j) {
                    explained += X_[s * P_ + terms[j]] * betaextra_vect[terms[j]];
                }
                ortho_vects[r * K_ + s] = vect(r, s) - explained;
            }
        }
    }

    std::size_t K_;  // design rows (non-empty cells)
    std::size_t P_;  // design columns kept
    LaneBuffer<Lanes, double, kSmallCells * kLogisticInlineColumns> X_;  // kept columns
    LaneBuffer<Lanes, Value, kSmallCells> sqrtWeights_;
    LaneBuffer<Lanes, Value, kSmallCells * kLogisticInlineColumns> R_mat_;  // K × P
    LaneBuffer<Lanes, Value, kSmallCells * kLogisticInlineColumns> weightedQ_;  // Q₁ᵀ √W, K × P
    // Per row, the kept columns whose design value is not 0, row s's ending at nonZeroEnds_[s].
    SmallBuffer<std::uint16_t, kSmallCells * kLogisticInlineColumns> nonZero_;
    SmallBuffer<std::uint16_t, kSmallCells> nonZeroEnds_;
    SmallBuffer<std::uint16_t, kLogisticInlineColumns> everyColumn_;  // 0, 1, .., P − 1
    bool weightedQFinite_ = true;
};

}  // namespace zovek
