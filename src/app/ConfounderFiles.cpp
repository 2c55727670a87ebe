// Reading of the stratum and covariate files, their rows attached subject by subject, and the
// completion of the tables: strata for the permutations, residuals for the traits.
#include "app/ConfounderFiles.hpp"

#include <iostream>

#include "app/RunSettings.hpp"
#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"
#include "convert/PlinkPhenotype.hpp"
#include "stats/CovariateResiduals.hpp"

namespace zovek {

// Reads the --within and --covar files, then feeds their rows into the shared `tables` as subjects
// are accepted, and finally turns them into strata and residuals. The order is read, attach once
// per subject with a valid trait, then completeTables, which consumes the vectors that attach
// filled. Covariates stay text until attach, so that a missing value can be kept as a mark among
// the numbers.
ConfounderFiles confounderFiles;

namespace {

/// The mark of a missing covariate as the rows keep it.
const char* const kMissing = "NA";

SubjectRows readRows(const std::string& path, const std::string& kind,
                     const SubjectColumns& columns, const SubjectRows::ValueReader& readValues) {
    return settings.inputOption == InputOption::DataFile
               ? SubjectRows::readLines(path, kind, columns, readValues)
               : SubjectRows::readPlink(path, kind, columns, readValues);
}

/// A covariate value is missing when written "NA", as a data file marks a missing trait, and
/// in a PLINK covariate file also as PLINK writes a missing value ("-9", "nan").
bool isMissingCovariate(std::string_view value) {
    // Here "-9" is an ordinary covariate value of minus nine; only the PLINK branch below treats
    // it as missing.
    if (settings.inputOption == InputOption::DataFile) return value == kMissing;
    return isMissingPhenotype(value, DataTypeOption::Continuous);
}

/// Reads the named covariates of each row, refusing a value that is neither missing nor a
/// finite real number.
SubjectRows::ValueReader covariateReader(const std::vector<std::string>& names) {
    // The names are copied into the reader, so it does not depend on the caller's list. They are
    // matched to the values by position.
    return [names](const std::vector<std::string_view>& values,
                   const std::function<void(const std::string&)>& fail) {
        std::vector<std::string> row;
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (isMissingCovariate(values[k])) {
                // The various missing marks become one here, so attach has a single text to
                // compare with.
                row.emplace_back(kMissing);
                continue;
            }
            // attach dereferences the result of the same conversion without a test, and relies on
            // this check for it.
            if (!readFiniteReal(std::string(values[k]))) {
                fail("the value \"" + quotedField(values[k]) + "\" of the covariate \"" +
                     quotedField(names[k]) + "\" is not a real number");
            }
            row.emplace_back(values[k]);
        }
        return row;
    };
}

// Labels are compared as text, so "1" and "01" are two strata.
std::vector<std::string> keptAsText(const std::vector<std::string_view>& values,
                                    const std::function<void(const std::string&)>&) {
    return {values.begin(), values.end()};
}

}  // namespace

ConfounderFiles ConfounderFiles::read() {
    ConfounderFiles files;
    if (!settings.withinFile.empty()) {
        files.strata_ = readRows(settings.withinFile, "stratum",
                                 {{}, 1, "--within", "stratum labels"}, keptAsText);
    }
    if (!settings.covarFile.empty()) {
        // Must come before the read below, which uses the names both to choose the columns and to
        // word its errors.
        files.covariateNames_ = splitFields(settings.covarNameList, ",");
        files.covariates_ = readRows(settings.covarFile, "covariate",
                                     {files.covariateNames_, 0, "--covar-name", "covariates"},
                                     covariateReader(files.covariateNames_));
    }
    return files;
}

// Covariates are handled before the stratum, so a subject left out adds to neither vector and both
// stay in step with the subjects kept.
bool ConfounderFiles::attach(const SubjectRef& subject, const FieldFault& fail) {
    if (covariates_) {
        const std::vector<std::string>& row = covariates_->rowOf(subject, fail);
        // The whole row is searched before anything is stored: with the row 1.5, NA, a single loop
        // would leave 1.5 behind and shift the values of the subjects that follow.
        for (const std::string& value : row) {
            if (value == kMissing) {
                ++leftOut_;
                return false;
            }
        }
        // Values lie subject after subject: the rows (1, 2) and (3, 4) give 1, 2, 3, 4.
        // completeTables passes the number of covariates so that the fit can split them again.
        for (const std::string& value : row)
            tables.covariate_vect.push_back(*readFiniteReal(value));
    }
    if (strata_) {
        const std::string& label = strata_->rowOf(subject, fail).front();
        // The size is taken before the insertion, and a known label keeps its number: b, a, b
        // become 0, 1, 0.
        const auto known = labels_.emplace(label, static_cast<std::uint32_t>(labels_.size()));
        tables.stratum_vect.push_back(known.first->second);
    }
    return true;
}

void ConfounderFiles::checkNoRowBeyond(std::size_t lines) const {
    if (strata_) strata_->checkNoRowBeyond(lines, settings.inFile);
    if (covariates_) covariates_->checkNoRowBeyond(lines, settings.inFile);
}

void ConfounderFiles::completeTables() const {
    if (strata_) {
        tables.strata = SubjectStrata(tables.stratum_vect);
        // The numbers are used up here, so completeTables is meant to run once.
        tables.stratum_vect = {};
        std::cerr << "zovek: " << strata_->description() << ": permutations within "
                  << tables.strata.strataAmount() << " strata" << std::endl;
    }
    if (!covariates_) return;
    std::string names;
    for (const std::string& name : covariateNames_) names += (names.empty() ? "" : ", ") + name;
    // Written before the fit, so it appears even when the fit then fails.
    std::cerr << "zovek: " << covariates_->description()
              << ": traits replaced by their residuals on " << names << "; " << leftOut_
              << " subjects left out for a missing covariate" << std::endl;
    try {
        const CovariateResiduals fit(tables.covariate_vect, covariateNames_.size());
        if (settings.dataTypeOption == DataTypeOption::Multi) {
            fit.replaceByResiduals(tables.multi_diagnostic_matrix);
        } else {
            fit.replaceByResiduals(tables.continuous_diagnostic_vect);
        }
    } catch (const CovariateDesignFault& fault) {
        // Adds the file and the covariate names to the fault, so the user learns which columns to
        // change.
        throw ZovekError("ERROR! In the " + covariates_->description() +
                         ", line 1: " + fault.describe(covariateNames_));
    }
    tables.covariate_vect = {};
}

}  // namespace zovek
