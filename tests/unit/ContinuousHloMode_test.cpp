// Continuous "HLO-MODE": cell summaries, the squared t tests, both labellings at their
// boundaries, the final contrasts with their words, and the diagnostics of whole calls.
#include <gtest/gtest.h>

#include "CoutCapture.hpp"

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "stats/ContinuousLabelling.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/GroupObject.hpp"

namespace zovek {
namespace {

using Values = std::vector<std::vector<double>>;  // trait values per cell

// Subjects of one marker, cell c holding values[c]; every fifth subject also gets a
// missing-code twin whose trait must not count.
struct Marker {
    // Runs parallel to snp: entry i of both vectors is the same subject, so every push to one
    // needs a push to the other.
    std::vector<double> trait;
    GenotypeColumn snp;
    // Number of genotype cells, taken from the table and not from the codes, so the missing code
    // adds no cell.
    std::uint16_t dim = 0;
};

// Subjects are laid out cell by cell. The narrowing casts assume a small table whose cell numbers
// fit the genotype code type.
Marker makeMarker(const Values& values) {
    Marker m;
    m.dim = static_cast<std::uint16_t>(values.size());
    for (std::size_t c = 0; c < values.size(); ++c) {
        for (std::size_t k = 0; k < values[c].size(); ++k) {
            m.trait.push_back(values[c][k]);
            m.snp.push_back(static_cast<GenotypeCode>(c));
            // k = 0 qualifies, so even a one-subject cell gets a twin. A cell of 9 gets two (k = 0
            // and 5), giving 11 rows of which 9 may count. The trait of 1000 would visibly shift
            // any mean that let it in.
            if (k % 5 == 0) {
                m.trait.push_back(1000.0);
                m.snp.push_back(kMissingGenotype);
            }
        }
    }
    return m;
}

// Builds cells through the real formGroupObjects1D rather than by hand, so tests using this helper
// also depend on missing codes being skipped. The result has one entry per inner vector, in the
// same order.
std::vector<GroupObject> cellsOf(const Values& values) {
    const Marker m = makeMarker(values);
    std::vector<GroupObject> cells(m.dim);
    formGroupObjects1D(m.trait, m.snp, m.dim, cells.data());
    return cells;
}

// Textbook summaries straight from the values.
double meanOf(const std::vector<double>& x) {
    // Needs at least one value, since an empty vector would divide zero by zero.
    double s = 0.0;
    for (double v : x) s += v;
    return s / x.size();
}
double sumSquaresOf(const std::vector<double>& x) {
    const double m = meanOf(x);
    double s = 0.0;
    for (double v : x) s += (v - m) * (v - m);
    return s;
}
// The brace order is count, sum, mean, then the sum of squared deviations. The last is not divided
// by n - 1; squaredT is given the numerator and the count.
GroupSummary summaryOf(const std::vector<double>& x) {
    double s = 0.0;
    for (double v : x) s += v;
    return GroupSummary{x.size(), s, meanOf(x), sumSquaresOf(x)};
}

// The labelling and contrast functions take cells as arguments but their options from the shared
// settings object, so a test chooses its rule by changing settings before the call. SetUp starts
// from defaults plus one-cell labelling, the H against L contrast and a minimum group size of 2.
class ContinuousHloMode : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
        settings.mainModeOption = MainModeOption::HloMode;
        settings.generationOption = GenerationOption::OneCellApproach;
        settings.analysisOption = AnalysisOption::HVsL;
        settings.minGroupSizeParam = 2;
    }
    // settings outlives the fixture, so it is reset here to keep one test's options from reaching
    // other tests in the same program.
    void TearDown() override { settings = RunSettings{}; }
};

// The label vector has no terminating zero, so the string is built from the range and not from the
// pointer.
std::string labelsOf(const std::vector<char>& hlo) { return std::string(hlo.begin(), hlo.end()); }

TEST_F(ContinuousHloMode, CellSummariesSkipMissingCodesAndPairsSkipEitherMissing) {
    const std::vector<double> trait = {1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
    const GenotypeColumn snp1 = {0, 0, 1, -9, 1, 1};
    const GenotypeColumn snp2 = {1, 0, -9, 0, 1, 1};
    GroupObject one[2];
    formGroupObjects1D(trait, snp1, 2, one);
    EXPECT_EQ(one[0].n, 2u);
    // Values 1 and 2 give mean 1.5 and squared deviations 0.25 + 0.25 = 0.5. These are exact in
    // binary, which is why plain equality is used here but a tolerance for the cell with mean
    // 52/3.
    EXPECT_EQ(one[0].average, 1.5);
    EXPECT_EQ(one[0].varnum, 0.5);
    EXPECT_EQ(one[1].n, 3u);  // 4, 16, 32: the subject missing at snp1 is left out
    EXPECT_EQ(one[1].average, 52.0 / 3.0);
    EXPECT_NEAR(one[1].varnum, sumSquaresOf({4.0, 16.0, 32.0}), 1e-12);

    GroupObject pair[4];
    // Pair cells are stored row after row with the first marker as the row, so with two codes
    // each, cell (i, j) is at index 2 * i + j.
    formGroupObjects2D(trait, snp1, snp2, 2, 2, pair);
    EXPECT_EQ(pair[0].n, 1u);  // (0,0): subject 1
    EXPECT_EQ(pair[1].n, 1u);  // (0,1): subject 0
    // Cell (1,0) has no subject: subject 2 lacks a code at snp2 and subject 3 lacks one at snp1.
    // An empty cell must report an average of 0, not the result of 0/0.
    EXPECT_EQ(pair[2].n, 0u);
    EXPECT_EQ(pair[2].average, 0.0);
    EXPECT_EQ(pair[3].n, 2u);  // (1,1): 16 and 32; subject 2 is missing at snp2
    EXPECT_EQ(pair[3].average, 24.0);
    // (16 - 24)² + (32 - 24)² = 128, again the undivided sum of squares.
    EXPECT_EQ(pair[3].varnum, 128.0);
}

TEST_F(ContinuousHloMode, SquaredTMatchesPooledAndWelchFormulas) {
    // Group sizes differ in every pair (4 and 3, 5 and 7, 2 and 4). With equal sizes the pooled
    // and Welch squared t are the same number, and a mix-up of the two would pass.
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases = {
        {{1.0, 2.0, 3.0, 4.5}, {2.0, 7.0, 1.5}},
        {{10.2, 9.9, 11.4, 10.0, 12.5}, {8.1, 8.8, 7.9, 9.5, 9.0, 8.4, 10.1}},
        {{-3.0, 0.5}, {4.0, 4.5, 6.0, 3.5}},
    };
    for (const auto& [x, y] : cases) {
        const double nx = x.size(), ny = y.size();
        const double vx = sumSquaresOf(x) / (nx - 1), vy = sumSquaresOf(y) / (ny - 1);
        const double d = meanOf(x) - meanOf(y);
        const double pooled = ((nx - 1) * vx + (ny - 1) * vy) / (nx + ny - 2);
        const double tPooled = d / std::sqrt(pooled * (1 / nx + 1 / ny));
        const double tWelch = d / std::sqrt(vx / nx + vy / ny);
        // Welch-Satterthwaite degrees of freedom, generally not a whole number, so the comparison
        // must not round.
        const double dfWelch = std::pow(vx / nx + vy / ny, 2) /
                               (std::pow(vx / nx, 2) / (nx - 1) + std::pow(vy / ny, 2) / (ny - 1));

        const GroupSummary a = summaryOf(x), b = summaryOf(y);
        // The tolerance is scaled by the expected value, making it a relative error. The last
        // argument of squaredT selects pooled (false) or Welch (true).
        EXPECT_NEAR(squaredT(a, b, false).value, tPooled * tPooled, 1e-10 * tPooled * tPooled);
        EXPECT_NEAR(squaredT(a, b, true).value, tWelch * tWelch, 1e-10 * tWelch * tWelch);
        EXPECT_NEAR(welchDegreesOfFreedom(a, b), dfWelch, 1e-10 * dfWelch);
    }
}

TEST_F(ContinuousHloMode, GroupSummaryOfSeveralCellsEqualsThePooledValues) {
    const Values values = {{1.0, 2.5, 3.0}, {7.0, 8.0}, {4.0, 4.0, 5.5, 6.0}};
    const std::vector<GroupObject> cells = cellsOf(values);
    // The predicate keeps cells 0 and 2, so n is 3 + 4 = 7. Their means differ (about 2.17 and
    // 4.875), so adding the two cell numerators is not enough: the spread between the means adds 3
    // * 4 / 7 * 2.708², about 12.57.
    const GroupSummary g =
        summariseGroup(cells.data(), cells.size(), [](std::size_t c) { return c != 1; });
    std::vector<double> pooled = values[0];
    pooled.insert(pooled.end(), values[2].begin(), values[2].end());
    EXPECT_EQ(g.n, 7u);
    EXPECT_NEAR(g.mean, meanOf(pooled), 1e-12);
    EXPECT_NEAR(g.num, sumSquaresOf(pooled), 1e-12);
}

// Two cells of 10: means 1 and 0, the first without spread, the second with sum of squares X.
std::vector<GroupObject> twoCells(double X) {
    return {GroupObject{10, 10.0, 1.0, 0.0}, GroupObject{10, 0.0, 0.0, X}};
}

TEST_F(ContinuousHloMode, OneCellSquaredTEqualToTheCriticalValueIsNotSignificant) {
    // A squared t with 1 and 10 + 10 - 2 = 18 degrees of freedom is compared with the F
    // distribution, at the default pvalParam set by the fixture.
    const double critical = fisherFCriticalValue(1.0, 18.0, settings.pvalParam);
    auto tOf = [](double X) {
        const std::vector<GroupObject> cells = twoCells(X);
        const GroupSummary own{10, 10.0, 1.0, 0.0};
        const GroupSummary rest =
            summariseGroup(cells.data(), 2, [](std::size_t c) { return c == 1; });
        return squaredT(own, rest, false).value;
    };
    // Search the sum of squares whose squared t hits the critical value bit for bit.
    double X = 18.0 / (critical * 0.2);
    for (int step = 0; step < 1000 && tOf(X) != critical; ++step) {
        // Squared t falls as X grows, so a value above the critical one moves X up by one
        // representable double, and a value below moves it down. The step limit stops a search
        // that hits no exact match, and the assertion after the loop then fails.
        X = std::nextafter(X, tOf(X) > critical ? 1e300 : 0.0);
    }
    ASSERT_EQ(tOf(X), critical);
    // One double less of spread must push squared t strictly over the limit. This is asserted
    // because rounding could map both X values to the same result.
    const double below = std::nextafter(X, 0.0);
    ASSERT_GT(tOf(below), critical);

    std::vector<char> hlo(2);
    // The temporary vector lives until the end of the full expression, so its data pointer is
    // valid during the call. Equality has to give O for both cells, which pins the comparison as
    // strictly greater.
    labelContinuousOneCell(twoCells(X).data(), 2, hlo.data());
    EXPECT_EQ(labelsOf(hlo), "OO");
    labelContinuousOneCell(twoCells(below).data(), 2, hlo.data());
    EXPECT_EQ(labelsOf(hlo), "HL");
}

TEST_F(ContinuousHloMode, OneCellSizeAndZeroDenominatorRules) {
    settings.minGroupSizeParam = 10;
    const std::vector<double> nine(9, 0.0), ten(10, 0.0);
    // Only the length of x matters: its values are replaced by shift, shift + 1, shift + 2 in
    // turn. x is a copy, so nine and ten stay all zero for later cases.
    auto spread = [](std::vector<double> x, double shift) {
        for (std::size_t k = 0; k < x.size(); ++k) x[k] = shift + (k % 3);
        return x;
    };
    struct Case {
        const char* name;
        Values values;
        bool unequalVar;
        std::string labels;
    };
    // In the first table the cell of 9 gets no label itself but still counts in the rest of the
    // others. That is why the cells with means 0.9 and 1.9 are both L; tested only against each
    // other, they could not both be low. In the constant tables the denominator is zero, and the
    // cells stay O although 5 and 0 differ.
    const std::vector<Case> cases = {
        {"cell of 9 is O however extreme",
         {spread(nine, 100), spread(ten, 0), spread(ten, 1)},
         false,
         "OLL"},
        {"rest of 9 leaves the cell O", {spread(ten, 100), spread(nine, 0)}, false, "OO"},
        {"10 against 20 is tested",
         {spread(ten, 100), spread(ten, 0), spread(ten, 1)},
         false,
         "HLL"},
        {"Welch labels the same table",
         {spread(ten, 100), spread(ten, 0), spread(ten, 1)},
         true,
         "HLL"},
        {"constant cell against a constant rest is O",
         {std::vector<double>(10, 5.0), ten},
         false,
         "OO"},
        {"Welch: constant cell against a constant rest is O",
         {std::vector<double>(10, 5.0), ten},
         true,
         "OO"},
    };
    for (const Case& c : cases) {
        // The labeller reads this option from settings, so it must be set before the call below.
        settings.unequalVarParam = c.unequalVar;
        const std::vector<GroupObject> cells = cellsOf(c.values);
        std::vector<char> hlo(cells.size());
        labelContinuousOneCell(cells.data(), cells.size(), hlo.data());
        EXPECT_EQ(labelsOf(hlo), c.labels) << c.name;
    }
}

// A ranked cell: n subjects, the given mean and a sample variance of 1.
GroupObject ranked(std::uint64_t n, double average) {
    return GroupObject{n, average * n, average, static_cast<double>(n - 1)};
}

TEST_F(ContinuousHloMode, RankingWalkBoundaries) {
    // Unranked cells are labelled O, yet their subjects still count in the total that the
    // threshold is taken from.
    const GroupObject constant20{20, 100.0, 5.0, 0.0};  // unranked: no spread
    const GroupObject single{1, 50.0, 50.0, 0.0};       // unranked: one subject
    struct Case {
        const char* name;
        // The threshold is this fraction of all subjects. Walking in from either end, a cell is
        // taken while the subjects before it plus half its own do not exceed the threshold. For 8
        // subjects and 0.25 the threshold is 2, and a first cell of 4 has its midpoint exactly
        // there.
        double target;
        std::vector<GroupObject> cells;
        std::string labels;
    };
    // With constant20 the threshold is 0.3 * 32 = 9.6, so midpoints 2 and 6 fit from both ends and
    // the middle cell is reached twice, ending as L. With single it is 0.3 * 13 = 3.9, so only the
    // outer cells fit. In the tied case it is 3.6: the cell of 2 fits at 1, the next at 2 + 2.5 =
    // 4.5 does not.
    const std::vector<Case> cases = {
        {"top cell above twice the threshold takes no H",
         0.3,
         {ranked(10, 9.0), ranked(2, 5.0), ranked(2, 1.0)},
         "OLL"},
        {"a midpoint exactly on the threshold is taken",
         0.25,
         {ranked(4, 9.0), ranked(4, 1.0)},
         "HL"},
        {"a single ranked cell is O", 0.5, {ranked(6, 9.0), single, constant20}, "OOO"},
        {"small tables keep a middle O",
         0.3,
         {single, ranked(4, 9.0), ranked(4, 5.0), ranked(4, 1.0)},
         "OHOL"},
        {"unranked subjects widen the walks, which then meet at L",
         0.3,
         {constant20, ranked(4, 9.0), ranked(4, 5.0), ranked(4, 1.0)},
         "OHLL"},
        // Equal scores keep cell order: the two-subject cell is ranked first and fits.
        {"tied scores rank in cell order",
         0.3,
         {GroupObject{2, 20.0, 10.0, 1.0}, GroupObject{5, 50.0, 10.0, 4.0},
          GroupObject{5, 0.0, 0.0, 4.0}},
         "HOL"},
    };
    for (const Case& c : cases) {
        settings.targetParam = c.target;
        std::vector<char> hlo(c.cells.size());
        labelContinuousRanking1D(c.cells.data(), static_cast<std::uint16_t>(c.cells.size()),
                                 hlo.data());
        EXPECT_EQ(labelsOf(hlo), c.labels) << c.name;
    }
    // A pair ranks its cells the same way, row after row.
    settings.targetParam = 0.3;
    // The same four cells as in the walks that meet at L, now read as a 2 by 2 table, so the
    // labels must come out the same.
    const std::vector<GroupObject> pair = {constant20, ranked(4, 9.0), ranked(4, 5.0),
                                           ranked(4, 1.0)};
    std::vector<char> hlo(4);
    labelContinuousRanking2D(pair.data(), 2, 2, hlo.data());
    EXPECT_EQ(labelsOf(hlo), "OHLL");
}

// Uses default stream formatting with six significant digits, so 9999999999 appears as 1e+10 in
// the expected text.
std::string tLine(double value, bool unequal) {
    std::ostringstream out;
    out << (unequal ? "un" : "") << "equal variance t-test: " << value << '\n';
    return out.str();
}

TEST_F(ContinuousHloMode, FinalContrastsTieRulesAndWords) {
    // low is high with the signs turned and middle is symmetric about 0, so H against the rest and
    // L against the rest give the same squared t. That is what creates the tie.
    const std::vector<double> high = {10.0, 11.0, 13.0}, low = {-10.0, -11.0, -13.0};
    const std::vector<double> middle = {-1.0, 0.0, 1.0};
    const std::vector<double> flatHigh(3, 4.0), flatLow(3, 2.0);
    // Joins the raw values of the rest into one group first, so the expected value does not rely
    // on summariseGroup.
    auto t = [](std::vector<double> a, const std::vector<std::vector<double>>& rest, bool uv) {
        std::vector<double> b;
        for (const auto& r : rest) b.insert(b.end(), r.begin(), r.end());
        return squaredT(summaryOf(a), summaryOf(b), uv).value;
    };
    const std::string none = "Categories contrasted: None\n";
    struct Case {
        const char* name;
        AnalysisOption analysis;
        bool unequalVar;
        Values values;
        std::string labels;
        double expected;
        std::string text;
    };
    const double hVsLO = t(high, {low, middle}, false);
    const double tie = t(low, {high, middle}, false);
    const double hVsL = t(high, {low}, false);
    // Both groups have three subjects, so this equals the pooled value up to rounding, about
    // 330.29. What sets the Welch case apart is the word in the text.
    const double hVsLWelch = t(high, {low}, true);
    const double onlyH = t(high, {middle}, false);
    // Labels are given by hand, which allows combinations the labelling might not produce. With a
    // zero denominator, different means give 9999999999 and equal means give 0. A value of 0 goes
    // with the None text. Without O cells both of the two tests compare H with L, so the words
    // name that pair.
    const std::vector<Case> cases = {
        {"H-VS-L",
         AnalysisOption::HVsL,
         false,
         {high, middle, low},
         "HOL",
         hVsL,
         "Categories contrasted: H-VS-L\n" + tLine(hVsL, false)},
        {"Welch puts un before the t-test words",
         AnalysisOption::HVsL,
         true,
         {high, middle, low},
         "HOL",
         hVsLWelch,
         "Categories contrasted: H-VS-L\n" + tLine(hVsLWelch, true)},
        {"H-VS-L without an L cell", AnalysisOption::HVsL, false, {high, middle}, "HO", 0.0, none},
        {"H-VS-L, flat groups with different means",
         AnalysisOption::HVsL,
         false,
         {flatHigh, flatLow},
         "HL",
         9999999999.0,
         "Categories contrasted: H-VS-L\n" + tLine(9999999999.0, false)},
        {"H-VS-L, flat groups with equal means",
         AnalysisOption::HVsL,
         false,
         {flatHigh, flatHigh},
         "HL",
         0.0,
         none},
        {"no labelled cell", AnalysisOption::TwoTests, false, {high, low}, "OO", 0.0, none},
        {"two tests, H side larger",
         AnalysisOption::TwoTests,
         false,
         {high, middle, {-4.0, -5.0}},
         "HOL",
         t(high, {middle, {-4.0, -5.0}}, false),
         "Categories contrasted: H-VS-LO\n" + tLine(t(high, {middle, {-4.0, -5.0}}, false), false)},
        {"two tests with H but no L",
         AnalysisOption::TwoTests,
         false,
         {high, middle},
         "HO",
         onlyH,
         "Categories contrasted: H-VS-LO\n" + tLine(onlyH, false)},
        {"two tests tie goes to L",
         AnalysisOption::TwoTests,
         false,
         {high, middle, low},
         "HOL",
         tie,
         "Categories contrasted: L-VS-HO\n" + tLine(tie, false)},
        {"two tests tie without O reads H-VS-L",
         AnalysisOption::TwoTests,
         false,
         {high, low},
         "HL",
         hVsL,
         "Categories contrasted: H-VS-L\n" + tLine(hVsL, false)},
        {"two tests, flat L against flat H and O of its mean",
         AnalysisOption::TwoTests,
         false,
         {flatLow, flatLow},
         "LO",
         0.0,
         none},
    };
    {
        // The mirrored table ties exactly.
        const std::vector<GroupObject> cells = cellsOf({high, middle, low});
        auto pool = [&](std::size_t a, std::size_t b) {
            return summariseGroup(cells.data(), 3, [=](std::size_t c) { return c == a || c == b; });
        };
        // The tie rule applies only if the two values match bit for bit, so this is asserted on
        // the same kind of cells the contrast receives. pool(0, 0) selects a single cell.
        ASSERT_EQ(squaredT(pool(0, 0), pool(1, 2), false).value,
                  squaredT(pool(2, 2), pool(0, 1), false).value);
        EXPECT_NEAR(hVsLO, tie, 1e-12 * tie);
    }
    for (const Case& c : cases) {
        settings.analysisOption = c.analysis;
        settings.unequalVarParam = c.unequalVar;
        const std::vector<GroupObject> cells = cellsOf(c.values);
        double value = 0.0;
        std::string text;
        {
            // The inner scope limits the capture to the one printing call; the text has to be
            // copied out before capture is destroyed.
            CoutCapture capture;
            value = contrastContinuousGroups(cells.data(), cells.size(), c.labels.data(), true);
            text = capture.text();
        }
        // For an expected value of 0 the tolerance is 0 as well, so those cases demand an exact
        // zero.
        EXPECT_NEAR(value, c.expected, 1e-9 * c.expected) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        // The last argument only switches printing, so the silent call has to return the identical
        // double.
        EXPECT_EQ(contrastContinuousGroups(cells.data(), cells.size(), c.labels.data(), false),
                  value)
            << c.name;
    }
}

TEST_F(ContinuousHloMode, OneMarkerCallWritesCellsLabelsAndContrast) {
    // Cell 1 has mean 6, and so do the other six subjects together, so its squared t is 0 and it
    // stays O. The missing-code twins must not show up in the printed sizes of 3.
    const Marker m = makeMarker({{1.0, 2.0, 3.0}, {5.0, 6.0, 7.0}, {9.0, 10.0, 11.0}});
    std::string text;
    double value = 0.0;
    {
        CoutCapture capture;
        value = ContinuousTestStat::computeContinuous1DTestStat(m.trait, m.snp, m.dim, true);
        text = capture.text();
    }
    // H = {9, 10, 11} against L = {1, 2, 3}: 8² × 4 / ((2 + 2) × (1/3 + 1/3)) = 96.
    EXPECT_DOUBLE_EQ(value, 96.0);
    EXPECT_EQ(text,
              "0 size=3 average=2 variance numerator=2\n"
              "1 size=3 average=6 variance numerator=2\n"
              "2 size=3 average=10 variance numerator=2\n"
              "HLO matrix:\nL O H \n"
              "Categories contrasted: H-VS-L\nequal variance t-test: 96\n");
    {
        CoutCapture capture;
        // The silent call must give the same value and write nothing at all.
        EXPECT_EQ(ContinuousTestStat::computeContinuous1DTestStat(m.trait, m.snp, m.dim, false),
                  value);
        EXPECT_EQ(capture.text(), "");
    }
}

TEST_F(ContinuousHloMode, PairCallRanksCellsOfBothMarkers) {
    settings.generationOption = GenerationOption::HloRanking;
    settings.analysisOption = AnalysisOption::TwoTests;
    // Eight subjects count, so the threshold is 4. From either end the cells of 2 have midpoints
    // 1, 3 and 5, and the first two fit, which leaves no cell O.
    settings.targetParam = 0.5;
    // Cells (0,0) high, (1,1) low, (0,1) and (1,0) in between; a subject missing at the second
    // marker belongs to no cell.
    const std::vector<double> trait = {8, 9, 4, 5, 3, 5, 1, 2, 100};
    const GenotypeColumn snp1 = {0, 0, 0, 0, 1, 1, 1, 1, 0};
    const GenotypeColumn snp2 = {0, 0, 1, 1, 0, 0, 1, 1, -9};
    std::string text;
    double value = 0.0;
    {
        CoutCapture capture;
        value = ContinuousTestStat::computeContinuous2DTestStat(trait, snp1, snp2, 2, 2, true);
        text = capture.text();
    }
    // Overall mean 37/8; scores by cell: 8.5 - 4.625, 4.5 - 4.625, 4 - 4.625 (sd sqrt 2), 1.5 -
    // 4.625; threshold 4 subjects: H = {(0,0), (0,1)}, L = {(1,1), (1,0)} from the low end.
    const double expected = squaredT(summaryOf({1, 2, 3, 5}), summaryOf({8, 9, 4, 5}), false).value;
    EXPECT_NEAR(value, expected, 1e-12 * expected);
    std::ostringstream tail;
    // Formats the returned value itself, so the text check does not depend on the last bits of the
    // separately computed expected value.
    tail << "Categories contrasted: H-VS-L\nequal variance t-test: " << value << '\n';
    EXPECT_EQ(text,
              "0 0 size=2 average=8.5 variance numerator=0.5\n"
              "0 1 size=2 average=4.5 variance numerator=0.5\n"
              "1 0 size=2 average=4 variance numerator=2\n"
              "1 1 size=2 average=1.5 variance numerator=0.5\n"
              "HLO matrix:\nH H \nL L \n" +
                  tail.str());
}

}  // namespace
}  // namespace zovek
