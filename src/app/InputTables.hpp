// The process-wide input tables: the trait of the data type, the genotype columns and the
// resolved marker lists, filled once by the data-file reader and afterwards only read (the
// maxT permutation counts shuffle the trait table of the data type in place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/GenotypeMatrix.hpp"
#include "app/SubjectStrata.hpp"

namespace zovek {

/// The largest genotype code accepted: up to 255 categories per marker, 65,025 cells per pair.
/// Codes index the cells directly, so a larger code would make every pair table of its marker
/// (and the regression designs built on them) grow with its square.
constexpr GenotypeCode kMaxGenotypeCode = 254;

/// Survival or follow-up time with its censoring flag (true: censored, false: event).
struct SurvivalObject {
    double time = 0.0;
    bool censoring = false;
};

/// Multi-trait values, one row of `traitAmount` doubles per subject, stored row after row so
/// that a permutation moves a subject's row whole.
class MultiTraitMatrix {
public:
    MultiTraitMatrix() = default;
    explicit MultiTraitMatrix(std::size_t traitAmount) : traitAmount_(traitAmount) {}

    std::size_t traitAmount() const { return traitAmount_; }
    std::size_t rows() const { return traitAmount_ == 0 ? 0 : values_.size() / traitAmount_; }
    bool empty() const { return values_.empty(); }

    const double* row(std::size_t subject) const { return values_.data() + subject * traitAmount_; }
    double value(std::size_t subject, std::size_t trait) const {
        return values_[subject * traitAmount_ + trait];
    }
    double& value(std::size_t subject, std::size_t trait) {
        return values_[subject * traitAmount_ + trait];
    }

    void appendRow(const std::vector<double>& row) {
        values_.insert(values_.end(), row.begin(), row.end());
    }
    /// Removes the last row (a subject left out after its trait was read).
    void dropLastRow() { values_.resize(values_.size() - traitAmount_); }
    void swapRows(std::size_t a, std::size_t b) {
        for (std::size_t t = 0; t < traitAmount_; ++t) {
            std::swap(values_[a * traitAmount_ + t], values_[b * traitAmount_ + t]);
        }
    }

private:
    std::size_t traitAmount_ = 0;
    std::vector<double> values_;
};

struct InputTables {
    std::vector<std::uint16_t> binary_diagnostic_vect;
    std::vector<double> continuous_diagnostic_vect;
    MultiTraitMatrix multi_diagnostic_matrix;
    std::vector<SurvivalObject> survival_diagnostic_vect;

    std::vector<std::string> snp_names;
    GenotypeMatrix snp_matrix;  ///< one column per marker
    std::vector<std::uint16_t> dimension_vect;
    std::vector<std::uint64_t> snp_filter_vect;
    std::vector<std::uint64_t> adjust_filter_vect;

    std::uint64_t affected_amount = 0;
    std::uint64_t unaffected_amount = 0;

    /// "--within": the stratum of every valid subject while the input is read, numbered by
    /// the stratum file's labels; then the strata the permutations keep. Both empty without it.
    std::vector<std::uint32_t> stratum_vect;
    SubjectStrata strata;
    /// "--covar": the covariates of every valid subject, row after row, while the input is
    /// read; emptied once the traits are replaced by their residuals.
    std::vector<double> covariate_vect;
};

/// The input tables of this process. Tests may assign a fresh `InputTables{}` to reset them.
extern InputTables tables;

}  // namespace zovek
