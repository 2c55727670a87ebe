// The association, additive and epistasis tests of a continuous trait. Tables that offer no
// test (no within-cell variation, too few subjects for the degrees of freedom, a singular
// fit) give 0.
#include "stats/ContinuousTraditional.hpp"

#include <cmath>
#include <iostream>

#include "app/RunSettings.hpp"
#include "stats/ContinuousMainEffects.hpp"
#include "stats/WeightedLeastSquares.hpp"

namespace zovek {
namespace {

struct TableTotals {
    std::uint64_t amount_subjects = 0;
    double SSE = 0.0;
    double SSEnull = 0.0;  ///< total sum of squares around the overall mean
};

TableTotals tableTotals(const GroupObject* cells, std::size_t count) {
    TableTotals totals;
    double sum = 0.0;
    for (std::size_t c = 0; c < count; ++c) {
        totals.amount_subjects += cells[c].n;
        sum += cells[c].sum;
        totals.SSE += cells[c].varnum;
    }
    if (totals.amount_subjects == 0) return totals;
    const double overallmean = sum / static_cast<double>(totals.amount_subjects);
    double between = 0.0;
    for (std::size_t c = 0; c < count; ++c) {
        const double deviation = cells[c].average - overallmean;
        between += static_cast<double>(cells[c].n) * (deviation * deviation);
    }
    totals.SSEnull = totals.SSE + between;
    return totals;
}

double report(const char* test, double value, bool verboseOption) {
    if (!std::isfinite(value)) value = 0.0;
    if (verboseOption) {
        std::cout << "test reported: " << test << '\n';
        std::cout << "test-statistic: " << value << '\n';
    }
    return value;
}

bool isFTest() { return settings.testTypeOption == TestTypeOption::FTest; }

}  // namespace

double continuousAssociationTest(const GroupObject* student_matrix, std::size_t count,
                                 std::size_t categories, bool verboseOption) {
    const bool fTest = isFTest();
    const char* test = fTest ? "association F test" : "association Wald test";
    const TableTotals t = tableTotals(student_matrix, count);
    if (categories < 2 || t.amount_subjects <= categories || t.SSE == 0.0) {
        return report(test, 0.0, verboseOption);
    }
    const double residualDf = static_cast<double>(t.amount_subjects - categories);
    const double value =
        fTest ? ((t.SSEnull - t.SSE) / static_cast<double>(categories - 1)) * (residualDf / t.SSE)
              : (t.SSEnull - t.SSE) * residualDf / t.SSE;
    return report(test, value, verboseOption);
}

double continuousAdditiveTest(const GroupObject* student_matrix, std::uint16_t dim1,
                              bool verboseOption) {
    const char* test = "additive association test";
    const TableTotals t = tableTotals(student_matrix, dim1);
    if (t.amount_subjects <= 2 || t.SSE == 0.0) return report(test, 0.0, verboseOption);

    WeightedLeastSquares fit(dim1, 2);
    for (std::uint16_t c = 0; c < dim1; ++c) {
        std::uint16_t* row = fit.addRow(student_matrix[c].n, student_matrix[c].average);
        row[0] = 1;
        row[1] = c;
    }
    if (!fit.fit(t.SSE)) return report(test, 0.0, verboseOption);
    const double SSE_red = fit.SSE_red();
    const double value =
        (t.SSEnull - SSE_red) * static_cast<double>(t.amount_subjects - 2) / SSE_red;
    return report(test, value, verboseOption);
}

double continuousEpistasisTest(const GroupObject* student_matrix, std::uint16_t dim1,
                               std::uint16_t dim2, bool verboseOption) {
    const bool fTest = isFTest();
    const char* test = fTest ? "epistasis F test" : "epistasis Wald test";
    const ReducedTable table(student_matrix, dim1, dim2);
    const std::size_t columns =
        mainEffectsColumns(table, MainEffectsCoding::CoDominant, true, true);
    WeightedLeastSquares fit(table.d1() * table.d2(), columns);
    const KeptCellTotals kept =
        loadMainEffectsDesign(table, MainEffectsCoding::CoDominant, true, true, fit);
    const std::size_t dimfull = fit.dimfull();
    if (kept.amount_subjects <= dimfull || kept.SSE == 0.0 || !fit.fit(kept.SSE)) {
        return report(test, 0.0, verboseOption);
    }
    const std::size_t dimred = fit.dimred();
    const double residualDf = static_cast<double>(kept.amount_subjects - dimfull);
    const double extra = fit.SSE_red() - kept.SSE;
    double value = 0.0;
    if (!fTest) {
        value = extra * residualDf / kept.SSE;
    } else if (dimfull > dimred) {
        value = (extra / static_cast<double>(dimfull - dimred)) * (residualDf / kept.SSE);
    }
    return report(test, value, verboseOption);
}

}  // namespace zovek
