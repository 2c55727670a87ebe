// Entry points of the continuous statistics: cell summaries, then the variant the run settings
// select ("HLO-MODE" labelling and contrast, or the traditional tests).
#include "stats/ContinuousTestStat.hpp"

#include <iostream>
#include <string>

#include "app/RunSettings.hpp"
#include "stats/ContinuousLabelling.hpp"
#include "stats/SmallBuffer.hpp"
#include "stats/ContinuousTraditional.hpp"
#include "stats/HloMatrix.hpp"

namespace zovek {
namespace {

using CellLabels = SmallBuffer<char, kSmallCells>;

// The "HLO-MODE" labels of the cells (`rows` × `cols`, row after row) by the generation option.
CellLabels hloModeLabels(const GroupObject* student_matrix, std::uint16_t rows,
                         std::uint16_t cols, bool pair) {
    // One factor is widened before multiplying because two 16-bit values would otherwise be
    // multiplied as int: 65535 × 65535 is 4294836225, past the range of a 32-bit int.
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    // Each cell starts as 'O', so a cell that a labeller leaves untouched counts in the O group.
    CellLabels hlo_matrix(count, 'O');
    // The one-cell option is tested before `pair`, so it applies to markers and pairs alike. It
    // receives only the flat cell count, whereas the 2D ranking also needs the shape of the table.
    if (settings.generationOption == GenerationOption::OneCellApproach) {
        labelContinuousOneCell(student_matrix, count, hlo_matrix.data());
    } else if (pair) {
        labelContinuousRanking2D(student_matrix, rows, cols, hlo_matrix.data());
    } else {
        // Only `cols` is passed on, so a one-marker table has to come as a single row. With more
        // rows, the cells after the first row would keep their initial 'O'.
        labelContinuousRanking1D(student_matrix, cols, hlo_matrix.data());
    }
    return hlo_matrix;
}

// Labels the cells and contrasts the H, L and O groups.
double hloModeStatistic(const GroupObject* student_matrix, std::uint16_t rows, std::uint16_t cols,
                        bool pair, bool verboseOption) {
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    // `cellLabels` goes through the same helper, so the labels it returns are the ones this
    // contrast is computed on.
    const CellLabels hlo_matrix = hloModeLabels(student_matrix, rows, cols, pair);
    if (verboseOption) printHloMatrix(std::cout, hlo_matrix.data(), rows, cols);
    return contrastContinuousGroups(student_matrix, count, hlo_matrix.data(), verboseOption);
}

// The mode and the hypothesis are read from the settings on every call, so a changed setting takes
// effect with the next statistic.
bool hloMode() { return settings.mainModeOption == MainModeOption::HloMode; }
bool associationHypothesis() { return settings.hypothesisOption == HypothesisOption::Association; }

}  // namespace

// Forms the cells of one marker in a local buffer and passes them to the step that works on
// summaries alone. `diagnostic_vect` must hold a value for every subject of `snp1`, in the same
// order, because both are read by the same subject index.
double ContinuousTestStat::computeContinuous1DTestStat(const std::vector<double>& diagnostic_vect,
                                                       GenotypeColumnView snp1, std::uint16_t dim1,
                                                       bool verboseOption) {
    SmallBuffer<GroupObject, kSmallCells> student_matrix(dim1);
    formGroupObjects1D(diagnostic_vect, snp1, dim1, student_matrix.data());
    return computeContinuous1DFromCells(student_matrix.data(), dim1, verboseOption);
}

double ContinuousTestStat::computeContinuous2DTestStat(const std::vector<double>& diagnostic_vect,
                                                       GenotypeColumnView snp1,
                                                       GenotypeColumnView snp2, std::uint16_t dim1,
                                                       std::uint16_t dim2, bool verboseOption) {
    SmallBuffer<GroupObject, kSmallCells> student_matrix(static_cast<std::size_t>(dim1) * dim2);
    formGroupObjects2D(diagnostic_vect, snp1, snp2, dim1, dim2, student_matrix.data());
    return computeContinuous2DFromCells(student_matrix.data(), dim1, dim2, verboseOption);
}

// Forms exactly the cells of the unadjusted pair statistic. The two adjust flags play no part in
// that and matter only to the second step.
double ContinuousTestStat::computeContinuous2DAdjust(const std::vector<double>& diagnostic_vect,
                                                     GenotypeColumnView snp1,
                                                     GenotypeColumnView snp2, std::uint16_t dim1,
                                                     std::uint16_t dim2, bool adjustSnp1,
                                                     bool adjustSnp2, bool verboseOption) {
    SmallBuffer<GroupObject, kSmallCells> student_matrix(static_cast<std::size_t>(dim1) * dim2);
    formGroupObjects2D(diagnostic_vect, snp1, snp2, dim1, dim2, student_matrix.data());
    return computeContinuous2DAdjustFromCells(student_matrix.data(), dim1, dim2, adjustSnp1,
                                              adjustSnp2, verboseOption);
}

double ContinuousTestStat::computeContinuous1DFromCells(const GroupObject* student_matrix,
                                                        std::uint16_t dim1, bool verboseOption) {
    // Printed here and not where the cells are formed, so that callers bringing their own
    // summaries get the same diagnostics.
    if (verboseOption) printGroupObjects1D(std::cout, student_matrix, dim1);
    // The mode is decided before the hypothesis, which is therefore ignored under HLO labelling.
    // One marker is treated as a table of 1 × `dim1` cells.
    if (hloMode()) return hloModeStatistic(student_matrix, 1, dim1, false, verboseOption);
    if (associationHypothesis()) {
        // `dim1` is both the cell count and the number of categories, so a code that no subject
        // carries still costs a degree of freedom. With 3 codes, one of them empty, and 100
        // subjects, the residual degrees of freedom are 97, not 98.
        return continuousAssociationTest(student_matrix, dim1, dim1, verboseOption);
    }
    // Any hypothesis other than association ends in the additive trend test.
    return continuousAdditiveTest(student_matrix, dim1, verboseOption);
}

double ContinuousTestStat::computeContinuous2DFromCells(const GroupObject* student_matrix,
                                                        std::uint16_t dim1, std::uint16_t dim2,
                                                        bool verboseOption) {
    if (verboseOption) printGroupObjects2D(std::cout, student_matrix, dim1, dim2);
    if (hloMode()) return hloModeStatistic(student_matrix, dim1, dim2, true, verboseOption);
    if (associationHypothesis()) {
        const std::size_t count = static_cast<std::size_t>(dim1) * dim2;
        std::size_t dimfull = 0;
        // For a pair only the occupied cells count as categories. A 3 × 3 table with two empty
        // cells gives 7, hence 6 degrees of freedom between cells and n − 7 within them. `count`
        // stays 9 so that the test still walks the whole table, where empty cells add nothing.
        for (std::size_t c = 0; c < count; ++c) dimfull += student_matrix[c].n != 0 ? 1 : 0;
        return continuousAssociationTest(student_matrix, count, dimfull, verboseOption);
    }
    return continuousEpistasisTest(student_matrix, dim1, dim2, verboseOption);
}

std::string ContinuousTestStat::cellLabels(const GroupObject* student_matrix, std::uint16_t rows,
                                           std::uint16_t cols, bool pair) {
    // Outside this mode no labels exist, and the early return keeps the labellers from running.
    if (!hloMode()) return "";
    const CellLabels labels = hloModeLabels(student_matrix, rows, cols, pair);
    return std::string(labels.data(), labels.size());
}

}  // namespace zovek
