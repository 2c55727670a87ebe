// The association, additive and epistasis tests of a continuous trait. Tables that offer no
// test (no within-cell variation, too few subjects for the degrees of freedom, a singular
// fit) give 0.
#include "stats/ContinuousTraditional.hpp"

#include <iostream>

#include "app/RunSettings.hpp"
#include "stats/ContinuousTraditionalLanes.hpp"

namespace zovek {
namespace {

// Hands `value` back unchanged so that each test can end in a single return. The printed name and
// number are exactly those of the returned statistic.
double report(const char* test, double value, bool verboseOption) {
    if (verboseOption) {
        std::cout << "test reported: " << test << '\n';
        std::cout << "test-statistic: " << value << '\n';
    }
    return value;
}

// Every test type other than the F test is treated as Wald by the callers.
bool isFTest() { return settings.testTypeOption == TestTypeOption::FTest; }

}  // namespace

double continuousAssociationTest(const GroupObject* student_matrix, std::size_t count,
                                 std::size_t categories, bool verboseOption) {
    const bool fTest = isFTest();
    // The Wald value is the F value times (categories − 1). With 23 subjects in 3 cells, a total
    // sum of squares of 30 and 20 within cells, F is (10 / 2) × (20 / 20) = 5 and Wald is 10 × 20
    // / 20 = 10.
    const double value = continuous_lanes::association<ScalarLanes>(
        GroupObjectCells{student_matrix}, count, categories, fTest);
    return report(fTest ? "association F test" : "association Wald test", value, verboseOption);
}

double continuousAdditiveTest(const GroupObject* student_matrix, std::uint16_t dim1,
                              bool verboseOption) {
    const GroupObjectCells cells{student_matrix};
    LeastSquaresDesign design(dim1, 2);
    // Loading fills one row per code and decomposes the design, which must happen before
    // `additive` fits on it. A failed decomposition is not an error here: `fits` is passed on and
    // turns the statistic into 0.
    const bool fits = continuous_lanes::loadAdditiveDesign(cells, dim1, design);
    const double value = continuous_lanes::additive<ScalarLanes>(cells, dim1, design, fits);
    return report("additive association test", value, verboseOption);
}

double continuousEpistasisTest(const GroupObject* student_matrix, std::uint16_t dim1,
                               std::uint16_t dim2, bool verboseOption) {
    const bool fTest = isFTest();
    // The model holds both main effects, so what it leaves unexplained beyond the within-cell
    // variation is the interaction. The F form divides that by kept cells minus kept model
    // columns, for example 9 − 5 = 4, and stays 0 when this difference is not positive.
    const MainEffectsFit fit(student_matrix, dim1, dim2, MainEffectsCoding::CoDominant, true, true);
    const double value =
        continuous_lanes::epistasis<ScalarLanes>(GroupObjectCells{student_matrix}, fit, fTest);
    return report(fTest ? "epistasis F test" : "epistasis Wald test", value, verboseOption);
}

}  // namespace zovek
