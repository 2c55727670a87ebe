// Entry points of the binary statistics: the choice of variant by the run settings and the
// diagnostics written around each variant.
#include "stats/BinaryTestStat.hpp"

#include <iostream>
#include <string>

#include "app/RunSettings.hpp"
#include "stats/BinaryAdjustedPair.hpp"
#include "stats/BinaryChiSquare.hpp"
#include "stats/BinaryEpistasis.hpp"
#include "stats/BinaryLabelling.hpp"
#include "stats/BinaryRanking.hpp"
#include "stats/BinaryTableTests.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/HloMatrix.hpp"

namespace zovek {
namespace {

// Leads from subjects or ready counts to one test statistic, with the variant chosen by
// `settings`, which is read here rather than passed in. The entry points that take subjects count
// the cells and forward to their "FromCells" counterparts, so both routes share one calculation.
// The unadjusted statistics then either label the cells, pool them and contrast the groups, or
// test the whole table for association or epistasis. Adjusted pairs take a separate path through
// `analyseAdjustedPair`. Verbose output is written along the way and does not alter the returned
// value.
void reportContrast(const char* words, double result, bool verboseOption) {
    if (!verboseOption) return;
    std::cout << "Categories contrasted: " << words << '\n';
    std::cout << "Chi-square test: " << result << '\n';
}

// Returns the 0 that stands for "no contrast", so a caller can report and leave in one statement.
double reportNoContrast(bool verboseOption) {
    if (verboseOption) std::cout << "Categories contrasted: None" << '\n';
    return 0.0;
}

double reportTableTest(const char* hypothesisWords, const char* testWords, double result,
                       bool verboseOption) {
    if (verboseOption) {
        // The two texts are written back to back, so a hypothesis text must bring its own trailing
        // blank, as "association " does.
        std::cout << "test reported: " << hypothesisWords << testWords << '\n';
        std::cout << "test-statistic: " << result << '\n';
    }
    return result;
}

/// The labels of "HLO-MODE" by the generation option of the run.
BinaryLabels hloModeLabels(const BinaryCellCounts& cells, bool pair) {
    // The one-cell approach treats single markers and pairs alike, so `pair` matters only for the
    // ranking, which is used for any other generation option. The p-value setting is converted to
    // a critical value with one degree of freedom, matching the 2 × 2 tests it is compared with.
    return settings.generationOption == GenerationOption::OneCellApproach
               ? labelByOneCellApproach(cells, settings.minGroupSizeParam,
                                        chiSquare1DfCriticalValue(settings.pvalParam))
           : pair ? labelByRanking2D(cells, settings.targetParam)
                  : labelByRanking1D(cells, settings.targetParam);
}

double hloModeStatistic(const BinaryCellCounts& cells, bool pair, bool verboseOption) {
    // The same labels are printed and pooled, so the matrix shown is the one behind the contrast
    // that follows it.
    const BinaryLabels hlo_matrix = hloModeLabels(cells, pair);
    if (verboseOption) printHloMatrix(std::cout, hlo_matrix.data(), cells.rows, cells.cols);
    const BinaryGroupCounts groups = poolByLabel(cells, hlo_matrix);
    return BinaryTestStat::computeChiSquares(groups.unaffectedH, groups.affectedH,
                                             groups.unaffectedL, groups.affectedL,
                                             groups.unaffectedO, groups.affectedO, verboseOption);
}

// Contrasts H with L directly, without consulting `analysisOption`. Nothing is lost by ignoring
// the O group, since `labelKivLike` leaves 'O' only on cells without subjects.
double kivLikeStatistic(const BinaryCellCounts& cells, bool verboseOption) {
    const BinaryLabels labels = labelKivLike(cells);
    if (verboseOption) {
        std::cout << "HL(O) matrix:" << '\n';
        printCellRows(std::cout, labels.data(), cells.rows, cells.cols);
    }
    const BinaryGroupCounts groups = poolByLabel(cells, labels);
    // One side can be empty: two cells of 10 affected and 20 unaffected each equal the overall
    // ratio 20 / 40, so both become 'H' and L holds nobody.
    if (groups.unaffectedH + groups.affectedH == 0 || groups.unaffectedL + groups.affectedL == 0) {
        return reportNoContrast(verboseOption);
    }
    const double result =
        chiSquare2x2(groups.unaffectedH, groups.affectedH, groups.unaffectedL, groups.affectedL);
    reportContrast("H-VS-L", result, verboseOption);
    return result;
}

// The classical tests of association of the whole table.
double associationStatistic(const BinaryCellCounts& cells, const char* hypothesisWords,
                            bool verboseOption) {
    // Any test type other than the likelihood ratio selects the score test.
    if (settings.testTypeOption == TestTypeOption::LikelihoodRatio) {
        return reportTableTest(hypothesisWords, "likelihood ratio test",
                               likelihoodRatioOfTable(cells), verboseOption);
    }
    return reportTableTest(hypothesisWords, "score test", scoreOfTable(cells), verboseOption);
}

// Every variant of the unadjusted statistic of one marker (`pair` false) or a pair.
double cellStatistic(const BinaryCellCounts& cells, bool pair, bool verboseOption) {
    if (verboseOption) printBinaryCellCounts(std::cout, cells);
    // The two labelling modes return from inside the switch; any other mode falls through to the
    // tests of the whole table below.
    switch (settings.mainModeOption) {
        case MainModeOption::HloMode:
            return hloModeStatistic(cells, pair, verboseOption);
        case MainModeOption::KivLikeMode:
            return kivLikeStatistic(cells, verboseOption);
        default:
            break;
    }
    // `hypothesisOption` is read for pairs only, because a single marker has no interaction to
    // test.
    if (!pair) return associationStatistic(cells, "", verboseOption);
    if (settings.hypothesisOption == HypothesisOption::Association) {
        return associationStatistic(cells, "association ", verboseOption);
    }
    // Reached for a pair whose hypothesis is anything but association. The flag picks both the
    // printed words and the statistic, which keeps the two in step.
    const bool likelihoodRatio = settings.testTypeOption == TestTypeOption::LikelihoodRatio;
    return reportTableTest("epistasis ", likelihoodRatio ? "likelihood ratio test" : "score test",
                           epistasisStatistic(cells, likelihoodRatio), verboseOption);
}

}  // namespace

double BinaryTestStat::computeBinary1DTestStat(const std::vector<std::uint16_t>& diagnostic_vect,
                                               GenotypeColumnView snp1, std::uint16_t dim1,
                                               std::uint64_t affected_amount,
                                               std::uint64_t unaffected_amount,
                                               bool verboseOption) {
    // The statistic works with the totals held in the counted cells, which leave out subjects with
    // a missing code, and not directly with the amounts passed in.
    return computeBinary1DTestStatFromCells(
        countBinaryCells(diagnostic_vect, snp1, dim1, affected_amount, unaffected_amount),
        verboseOption);
}

double BinaryTestStat::computeBinary2DTestStat(const std::vector<std::uint16_t>& diagnostic_vect,
                                               GenotypeColumnView snp1, GenotypeColumnView snp2,
                                               std::uint16_t dim1, std::uint16_t dim2,
                                               std::uint64_t affected_amount,
                                               std::uint64_t unaffected_amount,
                                               bool verboseOption) {
    return computeBinary2DTestStatFromCells(
        countBinaryCells(diagnostic_vect, snp1, snp2, dim1, dim2, affected_amount,
                         unaffected_amount),
        verboseOption);
}

double BinaryTestStat::computeBinary2DAdjust(const std::vector<std::uint16_t>& diagnostic_vect,
                                             GenotypeColumnView snp1, GenotypeColumnView snp2,
                                             std::uint16_t dim1, std::uint16_t dim2,
                                             bool adjustSnp1, bool adjustSnp2,
                                             std::uint64_t affected_amount,
                                             std::uint64_t unaffected_amount, bool) {
    // A subject missing at either marker is dropped even when only one marker is adjusted for,
    // since the counting is done for the pair. The unnamed last parameter has no effect.
    return computeBinary2DAdjustFromCells(countBinaryCells(diagnostic_vect, snp1, snp2, dim1, dim2,
                                                           affected_amount, unaffected_amount),
                                          adjustSnp1, adjustSnp2);
}

double BinaryTestStat::computeBinary1DTestStatFromCells(const BinaryCellCounts& cells,
                                                        bool verboseOption) {
    return cellStatistic(cells, false, verboseOption);
}

double BinaryTestStat::computeBinary2DTestStatFromCells(const BinaryCellCounts& cells,
                                                        bool verboseOption) {
    return cellStatistic(cells, true, verboseOption);
}

double BinaryTestStat::computeBinary2DAdjustFromCells(const BinaryCellCounts& cells,
                                                      bool adjustSnp1, bool adjustSnp2) {
    // The adjustment method, the minimum group size and the critical value come from `settings`;
    // of the analysis result only the statistic is kept.
    return analyseAdjustedPair(cells, adjustSnp1, adjustSnp2, settings.adjustOption,
                               settings.minGroupSizeParam,
                               chiSquare1DfCriticalValue(settings.pvalParam))
        .statistic;
}

std::string BinaryTestStat::cellLabels(const BinaryCellCounts& cells, bool pair) {
    const auto text = [](const BinaryLabels& labels) {
        // The length is passed explicitly because the labels are plain characters without a
        // terminator; the text gets one character per cell.
        return std::string(labels.data(), labels.size());
    };
    switch (settings.mainModeOption) {
        case MainModeOption::HloMode:
            // Uses the same labelling helper as the statistic, so under unchanged settings the
            // text agrees with the labels that were pooled.
            return text(hloModeLabels(cells, pair));
        case MainModeOption::KivLikeMode:
            return text(labelKivLike(cells));
        default:
            return "";
    }
}

// Takes pooled counts and contrasts either each of H and L with all remaining subjects, keeping
// the larger result, or H with L alone. Which of the two is done depends on `analysisOption`.
double BinaryTestStat::computeChiSquares(double unaffectedH, double affectedH, double unaffectedL,
                                         double affectedL, double unaffectedO, double affectedO,
                                         bool verboseOption) {
    const double nH = unaffectedH + affectedH;
    const double nL = unaffectedL + affectedL;
    // With all subjects in O there is nothing to contrast in either analysis. Past this point at
    // least one of H and L holds subjects.
    if (nH == 0 && nL == 0) return reportNoContrast(verboseOption);

    if (settings.analysisOption == AnalysisOption::TwoTests) {
        const double unaffectedLO = unaffectedL + unaffectedO;
        const double affectedLO = affectedL + affectedO;
        const double unaffectedHO = unaffectedH + unaffectedO;
        const double affectedHO = affectedH + affectedO;
        // Each test needs subjects on both sides, otherwise it counts as 0. Take H = 10 unaffected
        // and 30 affected, L = 40 and 20, O = 25 and 25: H against 65 and 45 gives 13.64, L
        // against 35 and 55 gives 11.11, so "H-VS-LO" is reported with 13.64.
        const double test1 = nH > 0 && unaffectedLO + affectedLO > 0
                                 ? chiSquare2x2(unaffectedH, affectedH, unaffectedLO, affectedLO)
                                 : 0.0;
        const double test2 = nL > 0 && unaffectedHO + affectedHO > 0
                                 ? chiSquare2x2(unaffectedL, affectedL, unaffectedHO, affectedHO)
                                 : 0.0;
        // A tie goes to the second test. With O empty and H and L both filled, the two tests
        // compare the same two groups in swapped order, which is why the second branch then names
        // the contrast "H-VS-L".
        if (test1 > test2) {
            reportContrast("H-VS-LO", test1, verboseOption);
            return test1;
        }
        reportContrast(unaffectedO + affectedO == 0 ? "H-VS-L" : "L-VS-HO", test2, verboseOption);
        return test2;
    }

    // Here both groups are required and O is left out entirely: the H and L of the example above
    // give 16.67, whatever O holds.
    if (nH == 0 || nL == 0) return reportNoContrast(verboseOption);
    const double result = chiSquare2x2(unaffectedH, affectedH, unaffectedL, affectedL);
    reportContrast("H-VS-L", result, verboseOption);
    return result;
}

}  // namespace zovek
