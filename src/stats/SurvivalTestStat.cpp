// Survival statistics of a marker pair: the subjects are put in time order (once per trait
// vector, or by the caller), one logrank walk labels every cell against the rest, and the labels
// decide which pooled groups the final logrank test compares.
#include "stats/SurvivalTestStat.hpp"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <numeric>
#include <string>

#include "app/RunSettings.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/HloMatrix.hpp"
#include "stats/LogrankWalk.hpp"

namespace zovek {
namespace {

// Turns the follow-up times and censoring flags of the subjects and their genotypes at two markers
// into one chi-square value. The subjects become records in ascending time that carry their cell;
// a first walk treats each cell as its own class and yields the labels, and a second walk maps the
// cells to two or three pooled classes for the final contrast. The time order must exist before
// the records are built, because they inherit it. Working vectors are mostly thread_local, so
// threads do not share them, but a later call on the same thread overwrites them.
bool earlier(const SurvivalGroupObject& a, const SurvivalGroupObject& b) { return a.time < b.time; }

/// Indices of the subjects of `diagnostic_vect` in ascending time. A scan evaluates every pair
/// on the same trait vector, so the order is kept and sorted again only when the times change
/// (once per permutation). Any time order gives the same statistics: tied times form one run.
const std::vector<std::uint32_t>& timeOrder(const std::vector<SurvivalObject>& diagnostic_vect) {
    // These times are the cache key. Only they are compared, as the order depends on nothing else:
    // a vector with other censoring flags but equal times reuses the order.
    thread_local std::vector<double> times;
    thread_local std::vector<std::uint32_t> order;
    const std::size_t n = diagnostic_vect.size();
    bool unchanged = times.size() == n;
    for (std::size_t i = 0; unchanged && i < n; ++i) {
        unchanged = times[i] == diagnostic_vect[i].time;
    }
    if (!unchanged) {
        times.resize(n);
        for (std::size_t i = 0; i < n; ++i) times[i] = diagnostic_vect[i].time;
        SurvivalTestStat::orderByTime(diagnostic_vect, order);
    }
    // The reference stays tied to this thread's cache, so a later call with different times
    // changes the order it refers to.
    return order;
}

/// `group_vect` itself when it is in time order, else a time-ordered copy.
const std::vector<SurvivalGroupObject>& inTimeOrder(
    const std::vector<SurvivalGroupObject>& group_vect) {
    // Records built from a valid time order pass this check and are not copied. Otherwise the
    // result refers to a per-thread buffer that lasts until the next unsorted input.
    if (std::is_sorted(group_vect.begin(), group_vect.end(), earlier)) return group_vect;
    thread_local std::vector<SurvivalGroupObject> sorted;
    sorted = group_vect;
    std::sort(sorted.begin(), sorted.end(), earlier);
    return sorted;
}

void writeNoContrast(bool verboseOption) {
    if (!verboseOption) return;
    std::cout << "Categories contrasted: None" << '\n' << "Logrank test: 0" << '\n';
}

/// Labels every cell by its logrank test against all other subjects of the pair.
void labelCells(const std::vector<SurvivalGroupObject>& group_vect,
                const std::vector<std::uint64_t>& groups_size_vect, std::vector<char>& hlo_matrix,
                LogrankWalker walker) {
    thread_local std::vector<std::uint16_t> class_of_cell;
    thread_local std::vector<std::uint16_t> tested;
    thread_local std::vector<LogrankSums> sums;
    const std::size_t cells = groups_size_vect.size();
    const std::uint64_t N = group_vect.size();
    const std::uint64_t minGroup = settings.minGroupSizeParam;

    class_of_cell.resize(cells);
    // The identity map makes each cell a class of its own, so sums[c] below is cell c against the
    // rest.
    std::iota(class_of_cell.begin(), class_of_cell.end(), std::uint16_t{0});
    tested.clear();
    hlo_matrix.assign(cells, 'O');
    for (std::size_t c = 0; c < cells; ++c) {
        const std::uint64_t n1 = groups_size_vect[c];
        // Both sides must reach the minimum. With a minimum of 10 and N = 100, a cell of 95 leaves
        // a rest of 5 and stays 'O' untested. Cell sizes count records of group_vect, so the
        // subtraction cannot wrap.
        if (n1 >= minGroup && N - n1 >= minGroup) tested.push_back(static_cast<std::uint16_t>(c));
    }
    // With no cell to test, all labels stay 'O', the walk is skipped, and the contrast later
    // returns 0.
    if (tested.empty()) return;

    walker(group_vect, class_of_cell, static_cast<std::uint16_t>(cells), tested, sums);
    const double chisquare_critical_value = chiSquare1DfCriticalValue(settings.pvalParam);
    for (std::uint16_t c : tested) {
        // The denominator is checked before the chi-square is formed, so a cell without a positive
        // one keeps 'O'.
        const LogrankSums& s = sums[c];
        // A statistic equal to the critical value is not significant.
        if (s.denZ <= 0.0 || logrankChiSquare(s) <= chisquare_critical_value) continue;
        // The chi-square has no direction, so the sign of numZ supplies it: at a critical value of
        // 3.84, a cell with chi-square 5.2 and negative numZ becomes 'L'.
        hlo_matrix[c] = s.numZ > 0.0 ? 'H' : 'L';
    }
}

/// The final contrast chosen by the labels that occur.
double contrastGroups(const std::vector<SurvivalGroupObject>& group_vect,
                      const std::vector<char>& hlo_matrix, bool verboseOption,
                      LogrankWalker walker) {
    // Looks at labels, not sizes: an empty cell that kept its 'O' also makes hasO true.
    const auto occurs = [&](char label) {
        return std::find(hlo_matrix.begin(), hlo_matrix.end(), label) != hlo_matrix.end();
    };
    const bool hasH = occurs('H');
    const bool hasL = occurs('L');
    const bool hasO = occurs('O');
    // In this mode both H and L must occur; there is no fallback to O. The other branches compare
    // whichever two labels occur, so "OLLO" gives L against O, and "HLOO" goes on to the two
    // tests.
    if (settings.analysisOption == AnalysisOption::HVsL) {
        if (hasH && hasL) {
            return SurvivalTestStat::computeOneLogrankTest('H', 'L', group_vect, hlo_matrix,
                                                           verboseOption, walker);
        }
    } else if (!hasH) {
        if (hasL && hasO) {
            return SurvivalTestStat::computeOneLogrankTest('L', 'O', group_vect, hlo_matrix,
                                                           verboseOption, walker);
        }
    } else if (!hasL) {
        if (hasO) {
            return SurvivalTestStat::computeOneLogrankTest('H', 'O', group_vect, hlo_matrix,
                                                           verboseOption, walker);
        }
    } else if (!hasO) {
        return SurvivalTestStat::computeOneLogrankTest('H', 'L', group_vect, hlo_matrix,
                                                       verboseOption, walker);
    } else {
        return SurvivalTestStat::computeTwoLogrankTests(group_vect, hlo_matrix, verboseOption,
                                                        walker);
    }
    // Reached when one side of the comparison is absent, for example when all cells carry the same
    // label.
    writeNoContrast(verboseOption);
    return 0.0;
}

/// The subjects of a pair's cells in the time order `time_order`, those missing at either marker
/// left out, and the size of every cell.
void formCellSubjects(const std::vector<SurvivalObject>& diagnostic_vect,
                      const std::vector<std::uint32_t>& time_order, GenotypeColumnView snp1,
                      GenotypeColumnView snp2, std::uint16_t dim1, std::uint16_t dim2,
                      std::vector<SurvivalGroupObject>& group_vect,
                      std::vector<std::uint64_t>& groups_size_vect) {
    groups_size_vect.assign(static_cast<std::size_t>(dim1) * dim2, 0);
    // Sized for the case that nobody is missing, because the loop writes through a raw pointer
    // that cannot grow the vector. The time order must therefore hold no more entries than there
    // are subjects.
    group_vect.resize(diagnostic_vect.size());
    // Fields are written one by one: a whole-record copy of a freshly built record stalls.
    SurvivalGroupObject* next = group_vect.data();
    withPairCells(snp1, snp2, dim2, -1L, [&](auto cellOf) {
        // Visiting subjects in time order leaves the records sorted without a sort of their own.
        // With dim2 = 3, codes 2 and 1 give cell 2 × 3 + 1 = 7.
        for (std::uint32_t i : time_order) {
            const long cell = cellOf(i);
            if (cell < 0) continue;
            const auto group = static_cast<std::uint16_t>(cell);
            next->time = diagnostic_vect[i].time;
            next->censoring = diagnostic_vect[i].censoring;
            next->group = group;
            ++next;
            ++groups_size_vect[group];
        }
    });
    // Cuts off the slots of skipped subjects; the labelling takes N from this size, so leftovers
    // would count as subjects.
    group_vect.resize(static_cast<std::size_t>(next - group_vect.data()));
}

}  // namespace

double SurvivalTestStat::computeSurvival1DTestStat(const std::vector<SurvivalObject>&,
                                                   GenotypeColumnView, std::uint16_t, bool) {
    return 0.0;
}

void SurvivalTestStat::orderByTime(const std::vector<SurvivalObject>& diagnostic_vect,
                                   std::vector<std::uint32_t>& time_order) {
    time_order.resize(diagnostic_vect.size());
    std::iota(time_order.begin(), time_order.end(), 0u);
    // Sorts indices rather than subjects, so each entry can still address both the trait vector
    // and the genotype columns.
    std::sort(time_order.begin(), time_order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return diagnostic_vect[a].time < diagnostic_vect[b].time;
    });
}

double SurvivalTestStat::computeSurvival2DTestStat(
    const std::vector<SurvivalObject>& diagnostic_vect, GenotypeColumnView snp1,
    GenotypeColumnView snp2, std::uint16_t dim1, std::uint16_t dim2, bool verboseOption) {
    return computeSurvival2DTestStatInTimeOrder(diagnostic_vect, timeOrder(diagnostic_vect), snp1,
                                                snp2, dim1, dim2, verboseOption);
}

double SurvivalTestStat::computeSurvival2DTestStatInTimeOrder(
    const std::vector<SurvivalObject>& diagnostic_vect,
    const std::vector<std::uint32_t>& time_order, GenotypeColumnView snp1, GenotypeColumnView snp2,
    std::uint16_t dim1, std::uint16_t dim2, bool verboseOption, LogrankWalker walker) {
    thread_local std::vector<SurvivalGroupObject> group_vect;
    thread_local std::vector<std::uint64_t> groups_size_vect;
    thread_local std::vector<char> hlo_matrix;

    formCellSubjects(diagnostic_vect, time_order, snp1, snp2, dim1, dim2, group_vect,
                     groups_size_vect);
    // Labelling needs the records and cell sizes from the step before, and the contrast needs the
    // labels.
    labelCells(group_vect, groups_size_vect, hlo_matrix, walker);
    if (verboseOption) printHloMatrix(std::cout, hlo_matrix.data(), dim1, dim2);
    return contrastGroups(group_vect, hlo_matrix, verboseOption, walker);
}

std::string SurvivalTestStat::cellLabels(const std::vector<SurvivalObject>& diagnostic_vect,
                                         GenotypeColumnView snp1, GenotypeColumnView snp2,
                                         std::uint16_t dim1, std::uint16_t dim2) {
    // Runs the same two steps as the statistic, stopping before the contrast, on local vectors and
    // with the plain walk.
    std::vector<SurvivalGroupObject> group_vect;
    std::vector<std::uint64_t> groups_size_vect;
    std::vector<char> hlo_matrix;
    formCellSubjects(diagnostic_vect, timeOrder(diagnostic_vect), snp1, snp2, dim1, dim2,
                     group_vect, groups_size_vect);
    labelCells(group_vect, groups_size_vect, hlo_matrix, walkLogrank);
    return std::string(hlo_matrix.begin(), hlo_matrix.end());
}

double SurvivalTestStat::computeOneLogrankTest(char letter1, char letter2,
                                               const std::vector<SurvivalGroupObject>& group_vect,
                                               const std::vector<char>& hlo_matrix,
                                               bool verboseOption, LogrankWalker walker) {
    thread_local std::vector<std::uint16_t> class_of_cell;
    thread_local std::vector<LogrankSums> sums;
    // Class 0 alone is tested: with two classes, testing the other would only flip the sign and
    // give the same chi-square.
    static const std::vector<std::uint16_t> tested{0};
    class_of_cell.resize(hlo_matrix.size());
    for (std::size_t c = 0; c < hlo_matrix.size(); ++c) {
        // For 'H' against 'L', the labels "HOL" become 0, kNotCompared, 1.
        class_of_cell[c] = hlo_matrix[c] == letter1   ? 0
                           : hlo_matrix[c] == letter2 ? 1
                                                      : kNotCompared;
    }
    walker(inTimeOrder(group_vect), class_of_cell, 2, tested, sums);
    // Written as a negation so that a NaN denominator also ends as no contrast.
    if (!(sums[0].denZ > 0.0)) {
        writeNoContrast(verboseOption);
        return 0.0;
    }
    const double result = logrankChiSquare(sums[0]);
    if (verboseOption) {
        std::cout << "Categories contrasted: " << letter1 << "-VS-" << letter2 << '\n'
                  << "Logrank test: " << result << '\n';
    }
    return result;
}

double SurvivalTestStat::computeTwoLogrankTests(const std::vector<SurvivalGroupObject>& group_vect,
                                                const std::vector<char>& hlo_matrix,
                                                bool verboseOption, LogrankWalker walker) {
    // These numbers are both the class codes given to the walk and the indices into sums.
    enum : std::uint16_t { kH = 0, kL = 1, kO = 2 };
    thread_local std::vector<std::uint16_t> class_of_cell;
    thread_local std::vector<LogrankSums> sums;
    // O is not tested itself; it only forms part of the rest for H and for L.
    static const std::vector<std::uint16_t> tested{kH, kL};
    class_of_cell.resize(hlo_matrix.size());
    for (std::size_t c = 0; c < hlo_matrix.size(); ++c) {
        // Any label other than 'H' and 'O' is pooled with L.
        class_of_cell[c] = hlo_matrix[c] == 'H' ? kH : hlo_matrix[c] == 'O' ? kO : kL;
    }
    walker(inTimeOrder(group_vect), class_of_cell, 3, tested, sums);
    const LogrankSums& hVsLO = sums[kH];
    const LogrankSums& lVsHO = sums[kL];

    double result = 0.0;
    // Stays null while neither test has a positive denominator, which tells that case apart from a
    // computed result of 0.
    const char* contrasted = nullptr;
    // The larger chi-square wins: 6.1 for H and 7.4 for L report 7.4 as "LvsHO". If only one
    // denominator is positive, that test is reported without a comparison.
    if (hVsLO.denZ > 0.0) {
        const double squared_HvsLO = logrankChiSquare(hVsLO);
        result = squared_HvsLO;
        contrasted = "HvsLO";
        // On a tie the L test is reported.
        if (lVsHO.denZ > 0.0 && logrankChiSquare(lVsHO) >= squared_HvsLO) {
            result = logrankChiSquare(lVsHO);
            contrasted = "LvsHO";
        }
    } else if (lVsHO.denZ > 0.0) {
        result = logrankChiSquare(lVsHO);
        contrasted = "LvsHO";
    }
    if (contrasted == nullptr) {
        writeNoContrast(verboseOption);
        return 0.0;
    }
    if (verboseOption) {
        std::cout << "Categories contrasted: " << contrasted << '\n'
                  << "Logrank test: " << result << '\n';
    }
    return result;
}

}  // namespace zovek
