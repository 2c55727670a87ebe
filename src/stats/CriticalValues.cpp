// Critical values from Boost Math's distributions.
#include "stats/CriticalValues.hpp"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>

namespace zovek {

double chiSquare1DfCriticalValue(double pvalParam) {
    // The cut-off never changes during a run; the cache only guards against tests that set
    // another cut-off between calls. One cache per thread, so that concurrent scans never
    // write a shared value.
    thread_local double cachedPval = -1.0;
    thread_local double cachedValue = 0.0;
    if (pvalParam != cachedPval) {
        cachedValue = boost::math::quantile(
            boost::math::complement(boost::math::chi_squared_distribution<double>(1.0), pvalParam));
        cachedPval = pvalParam;
    }
    return cachedValue;
}

double fisherFCriticalValue(double df1, double df2, double pvalParam) {
    // The degrees of freedom change only with the number of subjects whose codes are known, so
    // successive calls of a scan nearly always repeat them: the last value is kept per thread.
    thread_local double lastDf1 = -1.0, lastDf2 = -1.0, lastPval = -1.0, lastValue = 0.0;
    if (df1 != lastDf1 || df2 != lastDf2 || pvalParam != lastPval) {
        lastValue = boost::math::quantile(boost::math::complement(
            boost::math::fisher_f_distribution<double>(df1, df2), pvalParam));
        lastDf1 = df1;
        lastDf2 = df2;
        lastPval = pvalParam;
    }
    return lastValue;
}

}  // namespace zovek
