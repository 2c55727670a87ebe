// Multi-trait statistics: two passes over the subjects give each cell its size, mean vector and
// scatter matrix; the cell labels and the final contrast are computed from these summaries only.
#include "stats/MultiTestStat.hpp"

#include <cstddef>
#include <iostream>
#include <string>

#include "app/RunSettings.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/HloMatrix.hpp"
#include "stats/HotellingTest.hpp"

namespace zovek {
namespace {

/// The pooled groups of the final contrast, and sets of them as bit masks.
enum LabelClass : unsigned { kH = 0, kL = 1, kO = 2 };
constexpr unsigned kClassCount = 3;
constexpr unsigned bit(LabelClass k) { return 1u << k; }

/// Any label other than 'L' and 'O' counts as H.
LabelClass labelClass(char label) { return label == 'L' ? kL : label == 'O' ? kO : kH; }

/// Working state of one call, kept between calls so that a call allocates nothing.
struct MultiScratch {
    std::vector<MultiTraitGroupObject> student_matrix;
    std::vector<char> hlo_matrix;
    double classN[kClassCount] = {};          ///< nH, nL, nO
    std::vector<double> classX[kClassCount];  ///< xH_vect, xL_vect, xO_vect
    std::vector<double> deviation, mean1, mean2, scatter1, scatter2;
};

/// Sizes, sums and means of every cell in a first pass over the subjects, the scatter about the
/// cell means in a second; `cellOf(i)` gives subject i's cell, or −1 when a code is missing.
template <class CellOf>
void formCells(const MultiTraitMatrix& diagnostic_matrix, std::size_t subjects, CellOf cellOf,
               std::size_t T, MultiScratch& s) {
    for (MultiTraitGroupObject& cell : s.student_matrix) {
        cell.n = 0;
        cell.sum_vect.assign(T, 0.0);
        cell.average_vect.assign(T, 0.0);
        cell.varnum_matrix.assign(T * T, 0.0);
    }
    for (std::size_t i = 0; i < subjects; ++i) {
        const long c = cellOf(i);
        if (c < 0) continue;
        MultiTraitGroupObject& cell = s.student_matrix[c];
        const double* values = diagnostic_matrix.row(i);
        ++cell.n;
        for (std::size_t t = 0; t < T; ++t) cell.sum_vect[t] += values[t];
    }
    for (MultiTraitGroupObject& cell : s.student_matrix) {
        if (cell.n == 0) continue;
        for (std::size_t t = 0; t < T; ++t) {
            cell.average_vect[t] = cell.sum_vect[t] / static_cast<double>(cell.n);
        }
    }
    s.deviation.resize(T);
    for (std::size_t i = 0; i < subjects; ++i) {
        const long c = cellOf(i);
        if (c < 0) continue;
        MultiTraitGroupObject& cell = s.student_matrix[c];
        const double* values = diagnostic_matrix.row(i);
        for (std::size_t t = 0; t < T; ++t) s.deviation[t] = values[t] - cell.average_vect[t];
        for (std::size_t t = 0; t < T; ++t) {
            for (std::size_t x = t; x < T; ++x) {
                cell.varnum_matrix[t * T + x] += s.deviation[t] * s.deviation[x];
            }
        }
    }
    for (MultiTraitGroupObject& cell : s.student_matrix) {
        for (std::size_t t = 0; t < T; ++t) {
            for (std::size_t x = 0; x < t; ++x) {
                cell.varnum_matrix[t * T + x] = cell.varnum_matrix[x * T + t];
            }
        }
    }
}

/// Scatter about `mean` of the subjects of the cells c with `inGroup(c)`, from the cell
/// summaries: the sum over those cells of varnum + n × (average − mean)(average − mean)ᵀ.
template <class InGroup>
void groupScatter(const MultiTraitGroupObject* student_matrix, std::size_t count, InGroup inGroup,
                  const std::vector<double>& mean, std::size_t T, std::vector<double>& scatter) {
    scatter.assign(T * T, 0.0);
    for (std::size_t c = 0; c < count; ++c) {
        if (!inGroup(c)) continue;
        const MultiTraitGroupObject& cell = student_matrix[c];
        const double n = static_cast<double>(cell.n);
        for (std::size_t t = 0; t < T; ++t) {
            for (std::size_t x = 0; x < T; ++x) {
                scatter[t * T + x] +=
                    cell.varnum_matrix[t * T + x] +
                    n * ((cell.average_vect[t] - mean[t]) * (cell.average_vect[x] - mean[x]));
            }
        }
    }
}

/// Labels every cell by its Hotelling test against all other cells.
void labelCells(const MultiTraitGroupObject* cells, std::size_t count, std::size_t T,
                MultiScratch& s) {
    std::uint64_t N = 0;
    for (std::size_t c = 0; c < count; ++c) N += cells[c].n;
    s.hlo_matrix.assign(count, 'O');
    // With N ≤ T + 1 the F distribution has no second degree of freedom: no cell is tested.
    if (N <= T + 1) return;

    const std::uint64_t minGroup = settings.minGroupSizeParam;
    bool haveCriticalValue = false;
    double F_critical_value = 0.0;
    s.mean2.resize(T);
    for (std::size_t c = 0; c < count; ++c) {
        const std::uint64_t n1 = cells[c].n;
        const std::uint64_t n2 = N - n1;
        if (n1 < minGroup || n2 < minGroup) continue;
        const auto rest = [c](std::size_t other) { return other != c; };
        for (std::size_t t = 0; t < T; ++t) {
            double sum = 0.0;
            for (std::size_t other = 0; other < count; ++other) {
                if (rest(other)) sum += cells[other].sum_vect[t];
            }
            s.mean2[t] = sum / static_cast<double>(n2);
        }
        groupScatter(cells, count, rest, s.mean2, T, s.scatter2);
        const HotellingResult test = computeHotellingTest(
            static_cast<double>(n1), cells[c].average_vect.data(), cells[c].varnum_matrix.data(),
            static_cast<double>(n2), s.mean2.data(), s.scatter2.data(), T);
        if (!test.success) continue;
        if (!haveCriticalValue) {
            F_critical_value = fisherFCriticalValue(
                static_cast<double>(T), static_cast<double>(N - T - 1), settings.pvalParam);
            haveCriticalValue = true;
        }
        // A value equal to the critical value is not significant; a zero risk counts as H.
        if (test.F <= F_critical_value) continue;
        s.hlo_matrix[c] = test.risk_value >= 0.0 ? 'H' : 'L';
    }
}

/// Size, mean vector and scatter matrix of the union of the pooled groups in `classes`.
double poolClasses(const MultiTraitGroupObject* cells, std::size_t count, unsigned classes,
                   std::size_t T, const MultiScratch& s, std::vector<double>& mean,
                   std::vector<double>& scatter) {
    double n = 0.0;
    bool first = true;
    mean.resize(T);
    for (unsigned k = 0; k < kClassCount; ++k) {
        if ((classes & bit(LabelClass(k))) == 0) continue;
        for (std::size_t t = 0; t < T; ++t) {
            mean[t] = first ? s.classX[k][t] : mean[t] + s.classX[k][t];
        }
        n = first ? s.classN[k] : n + s.classN[k];
        first = false;
    }
    if (n > 0.0) {
        for (std::size_t t = 0; t < T; ++t) mean[t] = mean[t] / n;
    }
    const auto inClasses = [&](std::size_t c) {
        return (classes & bit(labelClass(s.hlo_matrix[c]))) != 0;
    };
    groupScatter(cells, count, inClasses, mean, T, scatter);
    return n;
}

/// The Hotelling test of the pooled groups `classes1` against `classes2`.
HotellingResult testClasses(const MultiTraitGroupObject* cells, std::size_t count,
                            unsigned classes1, unsigned classes2, std::size_t T, MultiScratch& s) {
    const double n1 = poolClasses(cells, count, classes1, T, s, s.mean1, s.scatter1);
    const double n2 = poolClasses(cells, count, classes2, T, s, s.mean2, s.scatter2);
    return computeHotellingTest(n1, s.mean1.data(), s.scatter1.data(), n2, s.mean2.data(),
                                s.scatter2.data(), T);
}

/// The F of the pooled group `tested` against the union `rest`, 0 when `tested` is empty or
/// the test fails.
double testAgainstRest(const MultiTraitGroupObject* cells, std::size_t count, LabelClass tested,
                       unsigned rest, std::size_t T, MultiScratch& s) {
    if (s.classN[tested] == 0.0) return 0.0;
    const HotellingResult test = testClasses(cells, count, bit(tested), rest, T, s);
    return test.success ? test.F : 0.0;
}

/// Compares the pooled H, L and O groups by the final contrast of the run.
double contrastGroups(const MultiTraitGroupObject* cells, std::size_t count, std::size_t T,
                      MultiScratch& s, bool verboseOption) {
    for (unsigned k = 0; k < kClassCount; ++k) {
        s.classN[k] = 0.0;
        s.classX[k].assign(T, 0.0);
    }
    for (std::size_t c = 0; c < count; ++c) {
        const MultiTraitGroupObject& cell = cells[c];
        const LabelClass k = labelClass(s.hlo_matrix[c]);
        s.classN[k] += static_cast<double>(cell.n);
        for (std::size_t t = 0; t < T; ++t) s.classX[k][t] += cell.sum_vect[t];
    }

    if (settings.analysisOption != AnalysisOption::TwoTests) {
        if (s.classN[kH] == 0.0 || s.classN[kL] == 0.0) {
            if (verboseOption) std::cout << "Categories contrasted: None" << '\n';
            return 0.0;
        }
        const HotellingResult test = testClasses(cells, count, bit(kH), bit(kL), T, s);
        if (verboseOption) {
            std::cout << "Categories contrasted: " << (test.success ? "H-VS-L" : "None") << '\n'
                      << "F test: " << test.F << '\n';
        }
        return test.F;
    }

    const double testHvsLO = testAgainstRest(cells, count, kH, bit(kL) | bit(kO), T, s);
    const double testLvsHO = testAgainstRest(cells, count, kL, bit(kH) | bit(kO), T, s);
    // Ties report the L test.
    const bool hWins = testHvsLO > testLvsHO;
    const double result = hWins ? testHvsLO : testLvsHO;
    if (verboseOption) {
        const char* contrasted = hWins ? "H-VS-LO" : s.classN[kO] != 0.0 ? "L-VS-HO" : "H-VS-L";
        std::cout << "Categories contrasted: " << contrasted << '\n'
                  << "F test: " << result << '\n';
    }
    return result;
}

MultiScratch& multiScratch() {
    thread_local MultiScratch s;
    return s;
}

/// The statistic from the `rows` × `cols` cell summaries, labels written as `rows` lines.
double statisticFromCells(const MultiTraitGroupObject* student_matrix, std::uint16_t rows,
                          std::uint16_t cols, bool verboseOption) {
    MultiScratch& s = multiScratch();
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    const std::size_t T = student_matrix[0].sum_vect.size();
    labelCells(student_matrix, count, T, s);
    if (verboseOption) printHloMatrix(std::cout, s.hlo_matrix.data(), rows, cols);
    return contrastGroups(student_matrix, count, T, s, verboseOption);
}

/// The cell summaries of one marker or pair whose subjects fall into `rows` × `cols` cells by
/// `cellOf`, in the scratch of the calling thread.
template <class CellOf>
MultiScratch& formCellSummaries(const MultiTraitMatrix& diagnostic_matrix, std::size_t subjects,
                                CellOf cellOf, std::uint16_t rows, std::uint16_t cols) {
    MultiScratch& s = multiScratch();
    s.student_matrix.resize(static_cast<std::size_t>(rows) * cols);
    formCells(diagnostic_matrix, subjects, cellOf, diagnostic_matrix.traitAmount(), s);
    return s;
}

/// The cell summaries of one marker.
MultiScratch& markerCellSummaries(const MultiTraitMatrix& diagnostic_matrix,
                                  GenotypeColumnView snp1, std::uint16_t dim1) {
    return withMarkerCells(snp1, -1L, [&](auto cellOf) -> MultiScratch& {
        return formCellSummaries(diagnostic_matrix, snp1.size(), cellOf, 1, dim1);
    });
}

/// The cell summaries of a pair.
MultiScratch& pairCellSummaries(const MultiTraitMatrix& diagnostic_matrix, GenotypeColumnView snp1,
                                GenotypeColumnView snp2, std::uint16_t dim1, std::uint16_t dim2) {
    return withPairCells(snp1, snp2, dim2, -1L, [&](auto cellOf) -> MultiScratch& {
        return formCellSummaries(diagnostic_matrix, snp1.size(), cellOf, dim1, dim2);
    });
}

/// The labels of the cells formed in `s`.
std::string labelsOfCells(MultiScratch& s) {
    const std::size_t T = s.student_matrix[0].sum_vect.size();
    labelCells(s.student_matrix.data(), s.student_matrix.size(), T, s);
    return std::string(s.hlo_matrix.begin(), s.hlo_matrix.end());
}

}  // namespace

double MultiTestStat::computeMulti1DTestStat(const MultiTraitMatrix& diagnostic_matrix,
                                             GenotypeColumnView snp1, std::uint16_t dim1,
                                             bool verboseOption) {
    MultiScratch& s = markerCellSummaries(diagnostic_matrix, snp1, dim1);
    return statisticFromCells(s.student_matrix.data(), 1, dim1, verboseOption);
}

double MultiTestStat::computeMulti2DTestStat(const MultiTraitMatrix& diagnostic_matrix,
                                             GenotypeColumnView snp1, GenotypeColumnView snp2,
                                             std::uint16_t dim1, std::uint16_t dim2,
                                             bool verboseOption) {
    MultiScratch& s = pairCellSummaries(diagnostic_matrix, snp1, snp2, dim1, dim2);
    return statisticFromCells(s.student_matrix.data(), dim1, dim2, verboseOption);
}

std::string MultiTestStat::cellLabels(const MultiTraitMatrix& diagnostic_matrix,
                                      GenotypeColumnView snp1, std::uint16_t dim1) {
    return labelsOfCells(markerCellSummaries(diagnostic_matrix, snp1, dim1));
}

std::string MultiTestStat::cellLabels(const MultiTraitMatrix& diagnostic_matrix,
                                      GenotypeColumnView snp1, GenotypeColumnView snp2,
                                      std::uint16_t dim1, std::uint16_t dim2) {
    return labelsOfCells(pairCellSummaries(diagnostic_matrix, snp1, snp2, dim1, dim2));
}

double MultiTestStat::computeMulti1DFromCells(const MultiTraitGroupObject* student_matrix,
                                              std::uint16_t dim1, bool verboseOption) {
    return statisticFromCells(student_matrix, 1, dim1, verboseOption);
}

double MultiTestStat::computeMulti2DFromCells(const MultiTraitGroupObject* student_matrix,
                                              std::uint16_t dim1, std::uint16_t dim2,
                                              bool verboseOption) {
    return statisticFromCells(student_matrix, dim1, dim2, verboseOption);
}

}  // namespace zovek
