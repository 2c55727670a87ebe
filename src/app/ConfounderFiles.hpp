// The confounders of a run: the stratum of every subject ("--within") and its covariates
// ("--covar" with "--covar-name"), read before the input and attached to each valid subject as
// the input tables are filled; then the strata the permutations keep, and the traits replaced by
// their covariate residuals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/SubjectRows.hpp"
#include "app/SubjectTableBuilder.hpp"

namespace zovek {

class ConfounderFiles {
  public:
    /// Reads the files of "--within" and "--covar" in the form the run's input takes: rows in
    /// the order of a data file's subject lines, or PLINK subject files for a fileset or a VCF.
    /// Without the options it holds nothing.
    static ConfounderFiles read();

    bool empty() const { return !strata_ && !covariates_; }

    /// Attaches the stratum and the covariates of `subject`, whose trait was just read, to the
    /// tables. False, attaching nothing, when one of its covariates is missing: the subject is
    /// left out. Throws ZovekError through `fail` when a file gives the subject no row.
    bool attach(const SubjectRef& subject, const FieldFault& fail);

    /// The subjects with a valid trait left out for a missing covariate.
    std::uint64_t leftOutSubjects() const { return leftOut_; }

    /// Throws ZovekError when a file holds more rows than the data file's `lines` subject lines.
    void checkNoRowBeyond(std::size_t lines) const;

    /// Completes the tables once the input is read: the strata of the permutations, and every
    /// trait replaced by its residuals on an intercept and the covariates. Says on standard
    /// error what it did. Throws ZovekError naming the covariate file when a covariate is
    /// constant or collinear with others.
    void completeTables() const;

  private:
    std::optional<SubjectRows> strata_;
    std::map<std::string, std::uint32_t> labels_;  ///< stratum labels met, numbered in turn
    std::optional<SubjectRows> covariates_;
    std::vector<std::string> covariateNames_;
    std::uint64_t leftOut_ = 0;  ///< subjects with a valid trait and a missing covariate
};

/// The confounder files of this process, read by `readInputData`.
extern ConfounderFiles confounderFiles;

}  // namespace zovek
