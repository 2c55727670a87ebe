// Householder QR of a small weighted design and the projections it gives.
#include "stats/HouseholderProjection.hpp"

#include <cmath>

namespace zovek {

// The constructor factors the weighted design once, turning R_mat_ upper triangular by successive
// reflections while Q_mat_ accumulates them. orthogonalPart then reuses the factors for any number
// of vectors: it weights and rotates the vector, solves for coefficients and subtracts the fitted
// values. Matrices are stored row by row, and X_ keeps the unweighted columns because the residual
// is formed on the original scale.
HouseholderProjection::HouseholderProjection(const LogisticDesign& design,
                                             const std::uint16_t* columns, std::size_t columnCount,
                                             const double* weights)
    : K_(design.rows), P_(columnCount) {
    X_.assign(K_ * P_, 0.0);
    sqrtWeights_.assign(K_, 0.0);
    R_mat_.assign(K_ * P_, 0.0);
    Q_mat_.assign(K_ * K_, 0.0);
    for (std::size_t s = 0; s < K_; ++s) {
        sqrtWeights_[s] = std::sqrt(weights[s]);
        for (std::size_t t = 0; t < P_; ++t) {
            X_[s * P_ + t] = design.at(s, columns[t]);
            R_mat_[s * P_ + t] = sqrtWeights_[s] * X_[s * P_ + t];
        }
        Q_mat_[s * K_ + s] = 1.0;
    }

    // A square design needs no reflection for its last column.
    const std::size_t reflections = K_ == P_ ? K_ - 1 : P_;
    // Shared by all reflections: step c writes and reads only entries c and up, so leftovers from
    // earlier columns do no harm.
    SmallBuffer<double, kSmallCells> u_vect(K_, 0.0);
    for (std::size_t c = 0; c < reflections; ++c) {
        double alphasquared = 0.0;
        for (std::size_t i = c; i < K_; ++i)
            alphasquared += R_mat_[i * P_ + c] * R_mat_[i * P_ + c];
        const double alphanorm = std::sqrt(alphasquared);
        if (alphanorm == 0.0) continue;  // nothing to reflect below the diagonal
        const double Relement = R_mat_[c * P_ + c];
        for (std::size_t i = c + 1; i < K_; ++i) u_vect[i] = R_mat_[i * P_ + c];
        // The sign opposite to the diagonal entry avoids cancellation in u_c.
        u_vect[c] = Relement <= 0 ? Relement - alphanorm : Relement + alphanorm;
        // Half the squared length of u, without another sum. Column (3, 4) has norm 5, so u = (8,
        // 4) and this is 5 × 8 = 40 = (64 + 16) / 2.
        const double halfunormsquared = alphanorm * (alphanorm + std::fabs(Relement));

        for (std::size_t j = c + 1; j < P_; ++j) {
            double dot = 0.0;
            for (std::size_t i = c; i < K_; ++i) dot += u_vect[i] * R_mat_[i * P_ + j];
            const double factor = dot / halfunormsquared;
            for (std::size_t i = c; i < K_; ++i) R_mat_[i * P_ + j] -= factor * u_vect[i];
        }
        // The reflected column is known in advance, so it is set exactly instead of computed: (3,
        // 4) becomes (−5, 0), with no rounding residue below the diagonal.
        R_mat_[c * P_ + c] = Relement <= 0 ? alphanorm : -alphanorm;
        for (std::size_t i = c + 1; i < K_; ++i) R_mat_[i * P_ + c] = 0.0;

        // Reflecting Q from the right, across all its rows, keeps Q R equal to the weighted design
        // after each step.
        for (std::size_t r = 0; r < K_; ++r) {
            double dot = 0.0;
            for (std::size_t i = c; i < K_; ++i) dot += Q_mat_[r * K_ + i] * u_vect[i];
            const double factor = dot / halfunormsquared;
            for (std::size_t i = c; i < K_; ++i) Q_mat_[r * K_ + i] -= factor * u_vect[i];
        }
    }
}

void HouseholderProjection::orthogonalPart(const double* vect, double* ortho_vect) const {
    // β = R⁻¹ Q₁ᵀ √W vect, Q₁ the first P columns of Q.
    SmallBuffer<double, kLogisticInlineColumns> betaextra_vect(P_, 0.0);
    for (std::size_t i = 0; i < P_; ++i) {
        double projected = 0.0;
        for (std::size_t s = 0; s < K_; ++s) {
            projected += Q_mat_[s * K_ + i] * sqrtWeights_[s] * vect[s];
        }
        betaextra_vect[i] = projected;
    }
    // Back substitution runs from the last coefficient up, since row i needs every later one
    // solved. It divides by the diagonal of R, so the weighted columns must be linearly
    // independent.
    for (std::size_t i = P_; i-- > 0;) {
        for (std::size_t k = i + 1; k < P_; ++k) {
            betaextra_vect[i] -= R_mat_[i * P_ + k] * betaextra_vect[k];
        }
        betaextra_vect[i] /= R_mat_[i * P_ + i];
    }
    for (std::size_t s = 0; s < K_; ++s) {
        double explained = 0.0;
        for (std::size_t t = 0; t < P_; ++t) explained += X_[s * P_ + t] * betaextra_vect[t];
        ortho_vect[s] = vect[s] - explained;
    }
}

}  // namespace zovek
