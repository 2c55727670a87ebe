// The least-squares fit of the covariate residuals through Eigen: a rank-revealing QR
// decomposition of the standardised covariates tells a covariate that adds nothing, and a
// column-pivoting Householder QR decomposition of the design gives the fitted values.
#include "stats/CovariateResiduals.hpp"

#include <Eigen/Dense>

namespace zovek {

namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// The exception's own `what()` is a fixed text, so this is where the detail comes from. `names`
// must follow the column order of the covariates, since the stored index is used on it directly.
std::string CovariateDesignFault::describe(const std::vector<std::string>& names) const {
    switch (kind_) {
        case Kind::TooFewSubjects:
            return std::to_string(subjects_) +
                   " subjects are too few for a fit on an intercept and " +
                   std::to_string(names.size()) + " covariates";
        case Kind::Constant:
            return "the covariate " + quoted(names[covariate_]) + " is constant over the " +
                   std::to_string(subjects_) + " subjects analysed";
        case Kind::Collinear: {
            std::string earlier;
            // Lists every covariate before the one at fault, because the check compares a column
            // with all earlier ones together. For index 2 the list holds names 0 and 1, separated
            // by a comma.
            for (std::size_t k = 0; k < covariate_; ++k) {
                earlier += (k == 0 ? "" : ", ") + quoted(names[k]);
            }
            return "the covariate " + quoted(names[covariate_]) +
                   " is collinear with the intercept and " + earlier;
        }
    }
    return {};
}

// The design is kept beside its decomposition because the residuals need the original matrix again
// to turn coefficients into fitted values.
struct CovariateResiduals::Fit {
    Eigen::MatrixXd design;  ///< subjects × (1 + covariates): the intercept, then the covariates
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr;

    /// The residuals of `y` from its fit.
    Eigen::VectorXd residuals(const Eigen::VectorXd& y) const {
        // Solves for the least-squares coefficients, then subtracts the fitted values. For one
        // covariate with values 0, 1, 2 and a trait of 1, 2, 6, the fit is 0.5 + 2.5x and the
        // residuals are 0.5, −1, 0.5.
        const Eigen::VectorXd beta = qr.solve(y);
        return y - design * beta;
    }
};

CovariateResiduals::CovariateResiduals(const std::vector<double>& covariates,
                                       std::size_t covariateAmount)
    : fit_(std::make_unique<Fit>()) {
    using Fault = CovariateDesignFault;
    // Without covariates the division is avoided and the subject count becomes 0, which the size
    // check below then rejects.
    const std::size_t subjects = covariateAmount == 0 ? 0 : covariates.size() / covariateAmount;
    const auto n = static_cast<Eigen::Index>(subjects);
    const auto k = static_cast<Eigen::Index>(covariateAmount);
    // The terms are the covariates plus the intercept, and there must be more subjects than terms:
    // with 2 covariates, 3 subjects are refused and 4 accepted.
    if (subjects <= covariateAmount + 1) throw Fault(Fault::Kind::TooFewSubjects, 0, subjects);

    Eigen::MatrixXd& design = fit_->design;
    design.resize(n, k + 1);
    design.col(0).setOnes();
    for (Eigen::Index s = 0; s < n; ++s) {
        for (Eigen::Index c = 0; c < k; ++c) {
            // The input is row after row and column 0 is taken by the intercept. With 2
            // covariates, covariate 1 of subject 3 is read at index 7 and stored at (3, 2).
            design(s, c + 1) = covariates[static_cast<std::size_t>(s * k + c)];
        }
    }

    // Centred and scaled to unit length, the covariates are collinear with the intercept and
    // each other exactly when their own columns are, whatever units they were written in.
    Eigen::MatrixXd standardised = design.rightCols(k);
    for (Eigen::Index c = 0; c < k; ++c) {
        const auto column = standardised.col(c);
        // Tested on the raw values, before centring, since a constant column would leave nothing
        // but zeros or rounding noise to scale to unit length.
        if ((column.array() == column(0)).all()) {
            throw Fault(Fault::Kind::Constant, static_cast<std::size_t>(c), subjects);
        }
        standardised.col(c).array() -= column.mean();
        standardised.col(c).normalize();
        // Decomposing only the columns up to `c` makes the error name the first covariate that
        // depends on earlier ones. Those have already passed, so a missing rank is due to column
        // `c`.
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> leading(standardised.leftCols(c + 1));
        // The threshold has to be set before `rank()` is asked, as it decides which pivots count
        // as nonzero.
        leading.setThreshold(kCollinearityTolerance);
        if (leading.rank() < c + 1) {
            throw Fault(Fault::Kind::Collinear, static_cast<std::size_t>(c), subjects);
        }
    }
    // The fit itself uses the unscaled design; the standardised copy serves only the checks. One
    // decomposition is then reused for every trait.
    fit_->qr.compute(design);
}

CovariateResiduals::~CovariateResiduals() = default;

void CovariateResiduals::checkSubjects(std::size_t subjects) const {
    if (static_cast<Eigen::Index>(subjects) != fit_->design.rows()) {
        throw std::logic_error("the trait and the covariates hold different subjects");
    }
}

void CovariateResiduals::replaceByResiduals(std::vector<double>& trait) const {
    checkSubjects(trait.size());
    const Eigen::Map<Eigen::VectorXd> y(trait.data(), static_cast<Eigen::Index>(trait.size()));
    // `y` is a view of the trait's own memory, so the residuals are completed in a separate vector
    // before any value is overwritten.
    const Eigen::VectorXd r = fit_->residuals(y);
    for (std::size_t s = 0; s < trait.size(); ++s) trait[s] = r(static_cast<Eigen::Index>(s));
}

void CovariateResiduals::replaceByResiduals(MultiTraitMatrix& traits) const {
    const std::size_t subjects = traits.rows();
    checkSubjects(subjects);
    // One work vector serves all traits in turn. Each trait is gathered into it in full before its
    // residuals are written back.
    Eigen::VectorXd y(static_cast<Eigen::Index>(subjects));
    for (std::size_t t = 0; t < traits.traitAmount(); ++t) {
        for (std::size_t s = 0; s < subjects; ++s)
            y(static_cast<Eigen::Index>(s)) = traits.value(s, t);
        const Eigen::VectorXd r = fit_->residuals(y);
        for (std::size_t s = 0; s < subjects; ++s)
            traits.value(s, t) = r(static_cast<Eigen::Index>(s));
    }
}

}  // namespace zovek
