// Critical values from Boost Math's distributions.
#include "stats/CriticalValues.hpp"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <array>
#include <cstddef>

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
    // The degrees of freedom change only with the number of subjects whose codes are known (and
    // with the Welch approximation), so a scan meets few distinct values: they are kept per
    // thread in a small table indexed by the denominator degrees of freedom.
    struct Entry {
        double df1 = -1.0, df2 = -1.0, pval = -1.0, value = 0.0;
    };
    constexpr std::size_t kEntries = 64;
    thread_local std::array<Entry, kEntries> cache;
    const bool indexable = df2 >= 0.0 && df2 < 1e18;  // false for NaN as well
    Entry& entry =
        cache[indexable ? static_cast<std::size_t>(static_cast<long long>(df2)) % kEntries : 0];
    if (entry.df1 != df1 || entry.df2 != df2 || entry.pval != pvalParam) {
        entry.value = boost::math::quantile(boost::math::complement(
            boost::math::fisher_f_distribution<double>(df1, df2), pvalParam));
        entry.df1 = df1;
        entry.df2 = df2;
        entry.pval = pvalParam;
    }
    return entry.value;
}

}  // namespace zovek
