// The residuals of a trait from its ordinary least-squares fit on an intercept and covariates,
// the traits an analysis adjusted for covariates uses in place of the observed ones. They are
// computed once, in double precision, before any statistic, so that the results stay the same
// bit for bit from run to run on one build.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

/// Why covariates give no fit: too few subjects, or a covariate that adds nothing to the
/// intercept and the covariates before it.
class CovariateDesignFault : public std::runtime_error {
  public:
    enum class Kind { TooFewSubjects, Constant, Collinear };

    CovariateDesignFault(Kind kind, std::size_t covariate, std::size_t subjects)
        : std::runtime_error("covariate design fault"),
          kind_(kind),
          covariate_(covariate),
          subjects_(subjects) {}

    /// The fault in words, the covariates called by `names`.
    std::string describe(const std::vector<std::string>& names) const;

  private:
    Kind kind_;
    std::size_t covariate_;  ///< the covariate at fault, from 0
    std::size_t subjects_;
};

class CovariateResiduals {
  public:
    /// A column whose part outside the span of the intercept and the earlier columns is below
    /// this fraction of its own spread counts as collinear with them.
    static constexpr double kCollinearityTolerance = 1e-9;

    /// The fit on an intercept and `covariateAmount` covariates given subject by subject, row
    /// after row, in `covariates`. Throws CovariateDesignFault when there are no more subjects
    /// than terms, or when a covariate is constant or collinear with the ones before it.
    CovariateResiduals(const std::vector<double>& covariates, std::size_t covariateAmount);
    ~CovariateResiduals();

    /// Replaces every value of `trait`, one per subject, by its residual.
    void replaceByResiduals(std::vector<double>& trait) const;
    /// Replaces each trait of `traits` by its residuals, trait by trait.
    void replaceByResiduals(MultiTraitMatrix& traits) const;

  private:
    void checkSubjects(std::size_t subjects) const;

    struct Fit;
    std::unique_ptr<Fit> fit_;
};

}  // namespace zovek
