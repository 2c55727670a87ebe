// The covariate residuals: a trait built from an intercept, two covariates and a part orthogonal
// to them (worked out in exact rational arithmetic) gives that part back; one covariate gives the
// closed-form simple regression; constant, collinear and too few rows are refused by name.
#include "stats/CovariateResiduals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zovek {
namespace {

const std::vector<double> kA = {1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<double> kB = {0, 1, 0, 1, 1, 0, 1, 0};
/// Orthogonal to the intercept, kA and kB: the residuals of any trait 10 + 2a - 7b + e.
const std::vector<double> kE = {-245, 251, -177, 487, -571, 513, -167, -91};

std::vector<double> rows(const std::vector<std::vector<double>>& columns) {
    std::vector<double> out;
    for (std::size_t s = 0; s < columns[0].size(); ++s) {
        for (const auto& column : columns) out.push_back(column[s]);
    }
    return out;
}

TEST(CovariateResiduals, GiveBackThePartOrthogonalToTheCovariates) {
    std::vector<double> trait;
    MultiTraitMatrix multi(2);
    for (std::size_t s = 0; s < kE.size(); ++s) {
        trait.push_back(10.0 + 2.0 * kA[s] - 7.0 * kB[s] + kE[s]);
        multi.appendRow({trait.back(), -100.0 + 3.0 * kA[s] + 4.0 * kE[s]});
    }
    const CovariateResiduals fit(rows({kA, kB}), 2);
    fit.replaceByResiduals(trait);
    fit.replaceByResiduals(multi);
    for (std::size_t s = 0; s < kE.size(); ++s) {
        EXPECT_NEAR(trait[s], kE[s], 1e-9) << s;
        EXPECT_NEAR(multi.value(s, 0), kE[s], 1e-9) << s;
        EXPECT_NEAR(multi.value(s, 1), 4.0 * kE[s], 1e-9) << s;
    }
}

TEST(CovariateResiduals, OneCovariateGivesTheSimpleRegression) {
    std::mt19937 generator(8);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> x(40);
    std::vector<double> y(40);
    for (std::size_t s = 0; s < x.size(); ++s) {
        x[s] = 50.0 + 10.0 * normal(generator);
        y[s] = 3.0 - 0.2 * x[s] + normal(generator);
    }
    double mx = 0.0;
    double my = 0.0;
    for (std::size_t s = 0; s < x.size(); ++s) {
        mx += x[s] / 40.0;
        my += y[s] / 40.0;
    }
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t s = 0; s < x.size(); ++s) {
        sxy += (x[s] - mx) * (y[s] - my);
        sxx += (x[s] - mx) * (x[s] - mx);
    }
    const double slope = sxy / sxx;
    std::vector<double> residuals = y;
    CovariateResiduals(x, 1).replaceByResiduals(residuals);
    for (std::size_t s = 0; s < x.size(); ++s) {
        EXPECT_NEAR(residuals[s], y[s] - my - slope * (x[s] - mx), 1e-10) << s;
    }
}

TEST(CovariateResiduals, RefuseDesignsWithoutAFitByName) {
    std::vector<double> shifted;   // 2a - 3: collinear with the intercept and a
    std::vector<double> mirrored;  // 10 - a: with the intercept, a again
    for (double a : kA) {
        shifted.push_back(2.0 * a - 3.0);
        mirrored.push_back(10.0 - a);
    }
    const std::vector<double> ones(kA.size(), 1.0);
    struct Case {
        std::vector<std::vector<double>> columns;
        std::string message;
    };
    const std::vector<std::string> names = {"age", "sex", "batch"};
    const Case cases[] = {
        {{kA, ones}, "the covariate \"sex\" is constant over the 8 subjects analysed"},
        {{kA, shifted}, "the covariate \"sex\" is collinear with the intercept and \"age\""},
        {{kB, kA, mirrored},
         "the covariate \"batch\" is collinear with the intercept and \"age\", \"sex\""},
        {{{1, 2, 3}, {0, 1, 1}},
         "3 subjects are too few for a fit on an intercept and 2 covariates"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> used(names.begin(),
                                            names.begin() + static_cast<long>(c.columns.size()));
        try {
            CovariateResiduals(rows(c.columns), c.columns.size());
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const CovariateDesignFault& fault) {
            EXPECT_EQ(fault.describe(used), c.message);
        }
    }
}

}  // namespace
}  // namespace zovek
