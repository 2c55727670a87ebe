// Likelihood ratio and score tests of association over every non-empty genotype cell.
#include "stats/BinaryTableTests.hpp"

#include "stats/BinaryChiSquare.hpp"

namespace zovek {

// Measures association over the whole table in two ways, by the log-likelihood gain of separate
// cell proportions over one common proportion, and by squared deviations from that common
// proportion.
double likelihoodRatioOfTable(const BinaryCellCounts& cells) {
    double cellTerms = 0.0;
    for (std::size_t cell = 0; cell < cells.cellCount(); ++cell) {
        const std::uint64_t f = cells.affected_subjects[cell];
        const std::uint64_t u = cells.unaffected_subjects[cell];
        const double n = static_cast<double>(f + u);
        // An empty cell makes the quotients NaN, but a zero count drops its term before the
        // logarithm is used.
        cellTerms += countTimesLog(f, static_cast<double>(f) / n) +
                     countTimesLog(u, static_cast<double>(u) / n);
    }
    const double g = totalsEntropyTerm(cells.affected_amount, cells.unaffected_amount) + cellTerms;
    return finiteOrZero(2.0 * g);
}

double scoreOfTable(const BinaryCellCounts& cells) {
    const double p =
        static_cast<double>(cells.affected_amount) / static_cast<double>(cells.subjectAmount());
    double statistic = 0.0;
    for (std::size_t cell = 0; cell < cells.cellCount(); ++cell) {
        const std::uint64_t n = cells.subjects(cell);
        // Skipped because 0 / 0 would turn the sum into NaN and the result into 0.
        if (n == 0) continue;
        const double y =
            static_cast<double>(cells.affected_subjects[cell]) / static_cast<double>(n);
        // With 30 of 40 and 20 of 60 affected, p = 0.5 and the terms are 10 and 6.67.
        statistic += scoreTerm(static_cast<double>(n), y, p);
    }
    return finiteOrZero(statistic);
}

}  // namespace zovek
