// Critical values of the per-cell tests: upper quantiles of the chi-square and Fisher F
// distributions at the p-value cut-off of the run.
#pragma once

namespace zovek {

/// Upper `pvalParam` quantile of the chi-square distribution with one degree of freedom.
/// Depends only on `pvalParam`, so it is computed once and reused while `pvalParam` is unchanged.
double chiSquare1DfCriticalValue(double pvalParam);

/// Upper `pvalParam` quantile of the Fisher F distribution with (df1, df2) degrees of freedom;
/// recent values are kept per thread and reused when the arguments repeat.
double fisherFCriticalValue(double df1, double df2, double pvalParam);

}  // namespace zovek
