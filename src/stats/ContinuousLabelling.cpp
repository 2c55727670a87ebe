// Per-cell t tests, the ranking walks and the final contrasts of the continuous statistics.
#include "stats/ContinuousLabelling.hpp"

#include <cmath>
#include <iostream>

#include "app/RunSettings.hpp"
#include "stats/SmallBuffer.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/RatioIndexObject.hpp"

namespace zovek {
namespace {

constexpr double kZeroDenominatorValue = 9999999999.0;

// Squared standard error of the group mean, from the sum of squared deviations: `num` 12 with n 4
// gives 12 / (4 · 3) = 1. A group of one subject makes the divisor zero.
double welchTerm(const GroupSummary& g) { return g.num / static_cast<double>(g.n * (g.n - 1)); }

// Presents one cell as a group, so that it can be compared with a pooled group by the same t
// functions; `varnum` takes the place of `num`.
GroupSummary cellSummary(const GroupObject& cell) {
    return GroupSummary{cell.n, cell.sum, cell.average, cell.varnum};
}

// Scores each cell with at least two distinct values by its standardised deviation from the
// overall mean, then takes single cells from both ends of the ranking while their midpoint
// stays within the target share of the subjects.
template <typename Record>
void labelByRanking(const GroupObject* cells, std::size_t count, std::uint16_t cols,
                    char* hlo_matrix) {
    std::uint64_t amount_subjects = 0;
    double weighted = 0.0;
    for (std::size_t c = 0; c < count; ++c) {
        hlo_matrix[c] = 'O';
        amount_subjects += cells[c].n;
        weighted += static_cast<double>(cells[c].n) * cells[c].average;
    }
    const double threshold = settings.targetParam * static_cast<double>(amount_subjects);
    // Without subjects this is 0/0, but then no cell passes the size rule below and the value is
    // never used.
    const double pondered_average = weighted / static_cast<double>(amount_subjects);

    SmallBuffer<Record, kSmallCells> ratio_vect(count);
    std::size_t size = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const GroupObject& cell = cells[c];
        // Such a cell has no usable spread to divide by. It keeps 'O', yet its subjects still
        // count in the overall mean and the threshold.
        if (cell.n < 2 || !(cell.varnum > 0.0)) continue;
        // The divisor is the cell's standard deviation, not the standard error of its mean. A cell
        // of 5 with mean 12, `varnum` 16 and an overall mean of 10 scores 2 / sqrt(16 / 4) = 1.
        const double score = (cell.average - pondered_average) /
                             std::sqrt(cell.varnum / static_cast<double>(cell.n - 1));
        ratio_vect[size++] = ratioIndexOfCell<Record>(score, c, cols);
    }
    // A ranking needs two ends, so with fewer than two scored cells all labels stay 'O'.
    if (size < 2) return;
    sortByDescendingRatio(ratio_vect.data(), size);

    // Both sides of the midpoint rule, taken + n/2 <= threshold, are doubled so that the subject
    // counts stay whole numbers.
    const double limit = 2.0 * threshold;
    auto subjectsAt = [&](std::size_t k) { return cells[cellOf(ratio_vect[k], cols)].n; };
    std::size_t highEnd = 0;
    // With a threshold of 30 the limit is 60. For cells of 20 and then 30 subjects the first
    // passes (20 <= 60) and the second stops the walk (2 · 20 + 30 = 70), so only the first
    // becomes 'H'.
    for (std::uint64_t taken = 0; highEnd < size; ++highEnd) {
        if (!(static_cast<double>(2 * taken + subjectsAt(highEnd)) <= limit)) break;
        taken += subjectsAt(highEnd);
    }
    std::size_t lowStart = size;
    // The low walk counts its own subjects from zero and stops before index 0, so the top-ranked
    // cell can never become 'L'.
    for (std::uint64_t taken = 0; lowStart > 1; --lowStart) {
        if (!(static_cast<double>(2 * taken + subjectsAt(lowStart - 1)) <= limit)) break;
        taken += subjectsAt(lowStart - 1);
    }
    for (std::size_t k = 0; k < highEnd; ++k) hlo_matrix[cellOf(ratio_vect[k], cols)] = 'H';
    // Written after the H labels, so a cell reached by both walks ends as 'L'.
    for (std::size_t k = lowStart; k < size; ++k) hlo_matrix[cellOf(ratio_vect[k], cols)] = 'L';
}

void printTTestLine(double value) {
    if (settings.unequalVarParam) std::cout << "un";
    std::cout << "equal variance t-test: " << value << '\n';
}

}  // namespace

SquaredT squaredT(const GroupSummary& a, const GroupSummary& b, bool unequalVar) {
    SquaredT t;
    const double difference = a.mean - b.mean;
    if (unequalVar) {
        t.denom = welchTerm(a) + welchTerm(b);
        if (t.denom != 0.0) t.value = (difference * difference) / t.denom;
    } else {
        // For means 5 and 3, `num` 10 and 6, and sizes 4 and 6, the denominator is 16 · (1/4 +
        // 1/6) = 6.67 and the value is 4 · 8 / 6.67 = 4.8.
        t.denom =
            (a.num + b.num) * (1.0 / static_cast<double>(a.n) + 1.0 / static_cast<double>(b.n));
        if (t.denom != 0.0) {
            t.value = (difference * difference) * static_cast<double>(a.n + b.n - 2) / t.denom;
        }
    }
    return t;
}

double welchDegreesOfFreedom(const GroupSummary& a, const GroupSummary& b) {
    const double sA = welchTerm(a);
    const double sB = welchTerm(b);
    const double denom = sA + sB;
    // Two groups of 5 with equal terms of 1 give 4 / (1/4 + 1/4) = 8. If both terms are 0 this is
    // 0/0, so callers rule out a zero denominator first.
    return (denom * denom) /
           ((sA * sA) / static_cast<double>(a.n - 1) + (sB * sB) / static_cast<double>(b.n - 1));
}

SquaredT contrastSquaredT(const GroupSummary& a, const GroupSummary& b, bool unequalVar) {
    const std::uint64_t smallest = unequalVar ? 2 : 1;
    if (a.n < smallest || b.n < smallest) return SquaredT{};
    SquaredT t = squaredT(a, b, unequalVar);
    if (t.denom == 0.0) {
        t.value = a.mean == b.mean ? 0.0 : kZeroDenominatorValue;
    } else if (!std::isfinite(t.value)) {
        // An infinite or NaN quotient counts as no evidence, which keeps the later comparisons of
        // contrasts well defined.
        t.value = 0.0;
    }
    return t;
}

void labelContinuousOneCell(const GroupObject* student_matrix, std::size_t count,
                            char* hlo_matrix) {
    std::uint64_t amount_subjects = 0;
    for (std::size_t c = 0; c < count; ++c) amount_subjects += student_matrix[c].n;
    const bool unequalVar = settings.unequalVarParam;
    const double minGroupSize = settings.minGroupSizeParam;
    double F_critical_value = -1.0;  // computed when the first cell passes the size rules

    for (std::size_t i = 0; i < count; ++i) {
        hlo_matrix[i] = 'O';
        const GroupObject& cell = student_matrix[i];
        if (static_cast<double>(cell.n) < minGroupSize) continue;
        // The rest is summarised anew for each cell, so the work grows with the square of the cell
        // count.
        const GroupSummary rest =
            summariseGroup(student_matrix, count, [i](std::size_t c) { return c != i; });
        if (static_cast<double>(rest.n) < minGroupSize) continue;
        const GroupSummary own = cellSummary(cell);
        const SquaredT t = squaredT(own, rest, unequalVar);
        // Unlike the final contrast, a zero denominator here leaves the cell 'O' even when the
        // means differ.
        if (t.denom == 0.0) continue;

        double critical_value;
        if (unequalVar) {
            const double unequaldf = welchDegreesOfFreedom(own, rest);
            // Also catches a group of one subject, whose Welch term divides by zero.
            if (!(unequaldf > 0.0) || !std::isfinite(unequaldf)) continue;
            critical_value = fisherFCriticalValue(1.0, unequaldf, settings.pvalParam);
        } else {
            // Guards the unsigned subtraction below. A cell and its rest always add up to all
            // subjects, so the pooled cut-off is the same for every cell and is computed once.
            if (amount_subjects <= 2) continue;
            if (F_critical_value < 0.0) {
                F_critical_value = fisherFCriticalValue(
                    1.0, static_cast<double>(amount_subjects - 2), settings.pvalParam);
            }
            critical_value = F_critical_value;
        }
        // A value equal to the cut-off is not significant here, and the negated form also rejects
        // NaN.
        if (!(t.value > critical_value)) continue;
        hlo_matrix[i] = cell.average > rest.mean ? 'H' : 'L';
    }
}

void labelContinuousRanking1D(const GroupObject* student_matrix, std::uint16_t dim1,
                              char* hlo_matrix) {
    labelByRanking<RatioIndex1DObject>(student_matrix, dim1, dim1, hlo_matrix);
}

void labelContinuousRanking2D(const GroupObject* student_matrix, std::uint16_t dim1,
                              std::uint16_t dim2, char* hlo_matrix) {
    // Widened before multiplying, because the product of two 16-bit values is otherwise formed as
    // int and could overflow.
    labelByRanking<RatioIndex2DObject>(student_matrix, static_cast<std::size_t>(dim1) * dim2, dim2,
                                       hlo_matrix);
}

double contrastContinuousGroups(const GroupObject* student_matrix, std::size_t count,
                                const char* hlo_matrix, bool verboseOption) {
    const bool unequalVar = settings.unequalVarParam;
    // Pools the cells whose label is switched on; any label other than 'O' and 'L' counts as H.
    auto group = [&](bool h, bool l, bool o) {
        return summariseGroup(student_matrix, count, [&](std::size_t c) {
            const char label = hlo_matrix[c];
            return label == 'O' ? o : label == 'L' ? l : h;
        });
    };
    const GroupSummary groupH = group(true, false, false);
    const GroupSummary groupL = group(false, true, false);
    const std::uint64_t nO = group(false, false, true).n;

    auto reportNone = [&]() {
        if (verboseOption) std::cout << "Categories contrasted: None" << '\n';
        return 0.0;
    };
    auto report = [&](const char* categories, double value) {
        if (verboseOption) {
            std::cout << "Categories contrasted: " << categories << '\n';
            printTTestLine(value);
        }
        return value;
    };

    if (groupH.n == 0 && groupL.n == 0) return reportNone();
    if (settings.analysisOption != AnalysisOption::TwoTests) {
        if (groupH.n == 0 || groupL.n == 0) return reportNone();
        const SquaredT testHvsL = contrastSquaredT(groupH, groupL, unequalVar);
        // Both fields are zero when the means are equal without any spread, or when a side is too
        // small for Welch; neither counts as a contrast.
        if (testHvsL.denom == 0.0 && testHvsL.value == 0.0) return reportNone();
        return report("H-VS-L", testHvsL.value);
    }

    // Both start at 0, so the contrast of an empty group cannot win the comparison below.
    SquaredT testHvsLO;
    SquaredT testLvsHO;
    if (groupH.n > 0) testHvsLO = contrastSquaredT(groupH, group(false, true, true), unequalVar);
    if (groupL.n > 0) testLvsHO = contrastSquaredT(groupL, group(true, false, true), unequalVar);
    if (testHvsLO.value > testLvsHO.value) return report("H-VS-LO", testHvsLO.value);
    // Picks a contrast that was really computed, since an empty L group leaves `testLvsHO` with a
    // zero denominator that says nothing about the data.
    const SquaredT& last = groupL.n > 0 ? testLvsHO : testHvsLO;
    if (last.denom == 0.0 && testLvsHO.value == 0.0) return reportNone();
    // With no 'O' cells the rest of L is exactly H, so the contrast is named "H-VS-L".
    return report(nO == 0 ? "H-VS-L" : "L-VS-HO", testLvsHO.value);
}

}  // namespace zovek
