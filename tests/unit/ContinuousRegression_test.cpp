// Continuous "TRADITIONAL-MODE" tests and the main-effect adjusted pair statistic, checked
// against ordinary least squares on the subjects, solved independently here.
#include <gtest/gtest.h>

#include "CoutCapture.hpp"

#include <algorithm>
#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "stats/ContinuousTestStat.hpp"

namespace zovek {
namespace {

// Subjects of a pair. Values are drawn from a fixed linear congruential sequence.
struct Pair {
    // The three vectors run in parallel: index s is the same subject in each.
    std::vector<double> trait;
    GenotypeColumn snp1, snp2;
};

// Every object starts from the same state, so each call of makePair sees the same noise sequence
// and the expected values do not change between runs or platforms.
class Noise {
  public:
    double next() {
        // The unsigned product wraps modulo 2^64, which is the modulus of the generator.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 24 bits divided by 2^24 lie in [0, 1), so the result lies in [-0.5, 0.5). The
        // high bits are used because the low bits of such a generator repeat after short periods.
        return static_cast<double>(state_ >> 40) / static_cast<double>(1ULL << 24) - 0.5;
    }

  private:
    std::uint64_t state_ = 12345;
};

// `count(r, c)` subjects in cell (r, c) with trait `effect(r, c)` plus noise.
Pair makePair(std::uint16_t dim1, std::uint16_t dim2, const std::function<int(int, int)>& count,
              const std::function<double(int, int)>& effect) {
    // Subjects are added cell by cell, row after row, so the noise a subject gets depends on the
    // counts of all cells before its own.
    Pair p;
    Noise noise;
    for (int r = 0; r < dim1; ++r) {
        for (int c = 0; c < dim2; ++c) {
            for (int k = 0; k < count(r, c); ++k) {
                p.trait.push_back(effect(r, c) + noise.next());
                p.snp1.push_back(static_cast<GenotypeCode>(r));
                p.snp2.push_back(static_cast<GenotypeCode>(c));
            }
        }
    }
    // Each pair made here ends with this extra subject, so the N used in the tests is one less
    // than the vector length. Its trait of 50 would visibly shift a fit that counted it.
    p.trait.push_back(50.0);  // missing at the first marker: in no cell
    p.snp1.push_back(kMissingGenotype);
    p.snp2.push_back(0);
    return p;
}

// Least squares of y on the columns given per subject by `row`, by the normal equations in long
// double with Gauss-Jordan elimination; `aliased` when a pivot vanishes (rank-deficient design).
using DesignRow = std::function<std::vector<double>(std::size_t subject)>;
// When the design is aliased or there are no subjects, beta stays empty and rss stays 0, so
// aliased has to be checked before either is used.
struct OlsFit {
    double rss = 0.0;
    std::vector<double> beta;
    bool aliased = false;
};
OlsFit leastSquares(const Pair& p, const DesignRow& row) {
    // Only subjects known at both markers enter. One-marker data has second code 0 throughout, so
    // there the first marker alone decides.
    std::vector<std::size_t> subjects;
    for (std::size_t s = 0; s < p.trait.size(); ++s) {
        if (p.snp1[s] != kMissingGenotype && p.snp2[s] != kMissingGenotype) subjects.push_back(s);
    }
    OlsFit fit;
    if (subjects.empty()) return fit;
    // The column count is taken from the first subject; the row function must return the same
    // length for every subject.
    const std::size_t k = row(subjects[0]).size();
    if (k == 0 || k > 64) return fit;
    // The matrix holds X'X in its first k columns and X'y in the last one, so the elimination
    // treats both sides together.
    std::vector<std::vector<long double>> a(k, std::vector<long double>(k + 1, 0.0L));
    for (std::size_t s : subjects) {
        const std::vector<double> x = row(s);
        for (std::size_t i = 0; i < k; ++i) {
            for (std::size_t j = 0; j < k; ++j) a[i][j] += x[i] * x[j];
            a[i][k] += x[i] * p.trait[s];
        }
    }
    for (std::size_t i = 0; i < k; ++i) {
        // Partial pivoting: the row with the largest entry in column i moves up, which limits
        // rounding error and avoids dividing by a zero that a row swap would cure.
        std::size_t pivot = i;
        for (std::size_t j = i + 1; j < k; ++j) {
            if (std::fabs(a[j][i]) > std::fabs(a[pivot][i])) pivot = j;
        }
        std::swap(a[i], a[pivot]);
        // A column that depends on earlier ones leaves only rounding noise as its pivot. The
        // designs hold indicators and small codes, so genuine pivots are far above this absolute
        // limit.
        if (std::fabs(a[i][i]) < 1e-9L) {
            fit.aliased = true;
            return fit;
        }
        for (std::size_t j = 0; j < k; ++j) {
            if (j == i) continue;
            // The factor is taken before the inner loop, because that loop changes a[j][i] in its
            // first step.
            const long double f = a[j][i] / a[i][i];
            // Columns left of i are already zero in row i, so starting at i is enough. Rows above
            // and below are both cleared, and no back substitution is needed afterwards.
            for (std::size_t m = i; m <= k; ++m) a[j][m] -= f * a[i][m];
        }
    }
    long double rss = 0.0L;
    for (std::size_t i = 0; i < k; ++i) fit.beta.push_back(static_cast<double>(a[i][k] / a[i][i]));
    for (std::size_t s : subjects) {
        const std::vector<double> x = row(s);
        long double fitted = 0.0L;
        for (std::size_t i = 0; i < k; ++i) fitted += x[i] * fit.beta[i];
        // The residuals are summed per subject rather than derived from y'y, which avoids losing
        // digits when the difference of two large sums is small.
        rss += (p.trait[s] - fitted) * (p.trait[s] - fitted);
    }
    fit.rss = static_cast<double>(rss);
    return fit;
}
// Only meaningful for a design of full rank: an aliased one returns 0, which would look like a
// perfect fit.
double residualSS(const Pair& p, const DesignRow& row) { return leastSquares(p, row).rss; }

// Indicator of code `level` at a marker.
double is(GenotypeCode code, int level) { return code == level ? 1.0 : 0.0; }

class ContinuousRegression : public ::testing::Test {
  protected:
    // The tests start in traditional mode with the F test and choose the hypothesis themselves.
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
        settings.mainModeOption = MainModeOption::TraditionalMode;
        settings.testTypeOption = TestTypeOption::FTest;
    }
    void TearDown() override { settings = RunSettings{}; }

    // Runs the one-marker test with cout captured. Diagnostics are requested only when the caller
    // passes a string, and they are copied out before the capture goes out of scope.
    double oneMarker(const Pair& p, std::uint16_t dim1, std::string* text = nullptr) {
        CoutCapture capture;
        const double value =
            ContinuousTestStat::computeContinuous1DTestStat(p.trait, p.snp1, dim1, text != nullptr);
        if (text != nullptr) *text = capture.text();
        return value;
    }
    double pair(const Pair& p, std::uint16_t dim1, std::uint16_t dim2) {
        return ContinuousTestStat::computeContinuous2DTestStat(p.trait, p.snp1, p.snp2, dim1, dim2,
                                                               false);
    }
};

// The text must end in a newline. Each step goes back to the previous newline: for "a\nb\nc\n" cut
// moves from 5 to 3 to 1, and the result is "b\nc\n". With exactly two lines the last search
// returns npos, and npos + 1 wraps to 0, which gives the whole text.
std::string lastTwoLines(const std::string& text) {
    std::size_t end = text.size() - 1, cut = end;
    for (int lines = 0; lines < 2; ++lines) cut = text.rfind('\n', cut - 1);
    return text.substr(cut + 1);
}

// The small absolute part keeps the tolerance above zero when the expected value is 0.
double relativeTolerance(double value) { return 1e-9 * std::fabs(value) + 1e-12; }

TEST_F(ContinuousRegression, AssociationDegreesOfFreedomCountCodesForOneMarkerCellsForPairs) {
    // One marker with codes 0 and 2 only (three categories): F with 2 and N - 3 df.
    const Pair marker = makePair(
        3, 1, [](int r, int) { return r == 1 ? 0 : 7; }, [](int r, int) { return 0.4 * r; });
    // Codes 0 and 2 have seven subjects each and code 1 has none.
    const double N = 14;
    const double rss0 = residualSS(marker, [&](std::size_t) { return std::vector<double>{1}; });
    // An intercept and one indicator describe both occupied codes. A column for code 1 would be
    // all zeros and make the design aliased.
    const double rss1 = residualSS(marker, [&](std::size_t s) {
        return std::vector<double>{1, is(marker.snp1[s], 2)};
    });
    // The divisors count the three categories of dim1 and not the two that occur: 2 and 14 - 3 =
    // 11.
    const double F = ((rss0 - rss1) / 2) / (rss1 / (N - 3));
    settings.hypothesisOption = HypothesisOption::Association;
    std::string text;
    EXPECT_NEAR(oneMarker(marker, 3, &text), F, relativeTolerance(F));
    // Both sides print with the stream's default six significant digits, so differences in the
    // last bits do not show in the text.
    std::ostringstream expected;
    expected << "test reported: association F test\ntest-statistic: " << F << '\n';
    EXPECT_EQ(lastTwoLines(text), expected.str());
    settings.testTypeOption = TestTypeOption::Wald;
    // The Wald value is the F value times its numerator degrees of freedom, here 2.
    EXPECT_NEAR(oneMarker(marker, 3, &text), 2 * F, relativeTolerance(F));
    // The label line is 37 characters long with its newline; the number after it was checked
    // above.
    EXPECT_EQ(lastTwoLines(text).substr(0, 37), "test reported: association Wald test\n");

    // A 3 x 3 table with two empty cells: F with 6 and N - 7 df.
    const Pair table = makePair(
        3, 3, [](int r, int c) { return (r == 2 && c != 2) ? 0 : 3 + r + c; },
        [](int r, int c) { return 0.3 * r - 0.2 * c + 0.1 * r * c; });
    double n = 0;
    // Leaves out the extra subject with the missing first code. The seven cells hold 12 + 15 + 7 =
    // 34 subjects.
    for (std::size_t s = 0; s < table.trait.size(); ++s) n += table.snp1[s] != kMissingGenotype;
    // One indicator per occupied cell and no intercept. Each subject lies in exactly one of them,
    // so the columns add up to the intercept and the null model is nested in this one. Columns for
    // the two empty cells would be aliased.
    const double full = residualSS(table, [&](std::size_t s) {
        std::vector<double> x;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (!(r == 2 && c != 2)) x.push_back(is(table.snp1[s], r) * is(table.snp2[s], c));
            }
        }
        return x;
    });
    const double null = residualSS(table, [&](std::size_t) { return std::vector<double>{1}; });
    // Seven occupied cells give 6 numerator and 34 - 7 = 27 residual degrees of freedom. Unlike
    // the one-marker case, empty cells are not counted.
    const double F2 = ((null - full) / 6) / (full / (n - 7));
    settings.testTypeOption = TestTypeOption::FTest;
    EXPECT_NEAR(pair(table, 3, 3), F2, relativeTolerance(F2));
    settings.testTypeOption = TestTypeOption::Wald;
    EXPECT_NEAR(pair(table, 3, 3), 6 * F2, relativeTolerance(F2));
}

TEST_F(ContinuousRegression, AdditiveTestIsTheRegressionFOnTheCode) {
    settings.hypothesisOption = HypothesisOption::Additive;
    settings.testTypeOption = TestTypeOption::Unset;  // not read by the additive test
    const Pair marker = makePair(
        3, 1, [](int r, int) { return 4 + 3 * r; },
        [](int r, int) { return r == 2 ? 0.9 : 0.1 * r; });
    const double N = 4 + 7 + 10;
    const double rss0 = residualSS(marker, [&](std::size_t) { return std::vector<double>{1}; });
    const double rss1 = residualSS(marker, [&](std::size_t s) {
        // The code itself is the regressor, so the test has one numerator degree of freedom. The
        // cell effects 0, 0.1 and 0.9 are not on a line, so this F differs from the association F.
        return std::vector<double>{1, static_cast<double>(marker.snp1[s])};
    });
    // One slope over N - 2 = 19 residual degrees of freedom.
    const double F = (rss0 - rss1) / (rss1 / (N - 2));
    std::string text;
    EXPECT_NEAR(oneMarker(marker, 3, &text), F, relativeTolerance(F));
    std::ostringstream expected;
    expected << "test reported: additive association test\ntest-statistic: " << F << '\n';
    EXPECT_EQ(lastTwoLines(text), expected.str());
}

TEST_F(ContinuousRegression, EpistasisOnAFullTwoByTwoAndOnTheDiagonal) {
    settings.hypothesisOption = HypothesisOption::Epistasis;
    const Pair full = makePair(
        2, 2, [](int r, int c) { return 5 + 2 * r + 3 * c; },
        [](int r, int c) { return r + 0.5 * c + 0.8 * r * c; });
    // The sum of the four cell counts 5 + 2r + 3c.
    const double N = 5 + 8 + 7 + 10;
    const double rssMain = residualSS(full, [&](std::size_t s) {
        return std::vector<double>{1, is(full.snp1[s], 1), is(full.snp2[s], 1)};
    });
    const double rssFull = residualSS(full, [&](std::size_t s) {
        return std::vector<double>{1, is(full.snp1[s], 1), is(full.snp2[s], 1),
                                   is(full.snp1[s], 1) * is(full.snp2[s], 1)};
    });
    // The interaction has (2 - 1) * (2 - 1) = 1 degree of freedom, and 30 - 4 = 26 remain for the
    // residual.
    const double F = (rssMain - rssFull) / (rssFull / (N - 4));  // one interaction df
    EXPECT_NEAR(pair(full, 2, 2), F, relativeTolerance(F));
    {
        CoutCapture capture;
        ContinuousTestStat::computeContinuous2DTestStat(full.trait, full.snp1, full.snp2, 2, 2,
                                                        true);
        std::ostringstream expected;
        expected << "test reported: epistasis F test\ntest-statistic: " << pair(full, 2, 2) << '\n';
        EXPECT_EQ(lastTwoLines(capture.text()), expected.str());
    }
    settings.testTypeOption = TestTypeOption::Wald;
    // With one numerator degree of freedom the Wald and F values coincide.
    EXPECT_NEAR(pair(full, 2, 2), F, relativeTolerance(F));

    // Codes always equal: two main-effect columns are aliased, the three cells fit exactly.
    const Pair diagonal = makePair(
        3, 3, [](int r, int c) { return r == c ? 6 : 0; }, [](int r, int) { return 2.0 * r; });
    settings.testTypeOption = TestTypeOption::FTest;
    // The three occupied cells are already fitted by the three independent main-effect columns, so
    // nothing is left for an interaction. The F test gives exactly 0, while the Wald value is only
    // held to 1e-9.
    EXPECT_EQ(pair(diagonal, 3, 3), 0.0);
    settings.testTypeOption = TestTypeOption::Wald;
    EXPECT_NEAR(pair(diagonal, 3, 3), 0.0, 1e-9);

    // A first-marker code seen only with missing second codes is dropped before the design.
    Pair emptyRow = full;
    // The added traits 0, 9 and 18 would change the fit if these subjects were counted.
    for (int k = 0; k < 3; ++k) {
        emptyRow.trait.push_back(9.0 * k);
        emptyRow.snp1.push_back(2);
        emptyRow.snp2.push_back(kMissingGenotype);
    }
    settings.testTypeOption = TestTypeOption::FTest;
    // The call passes dimension 3 for the first marker, yet the value must equal that of the 2 x 2
    // table exactly, not just within a tolerance.
    EXPECT_EQ(pair(emptyRow, 3, 2), pair(full, 2, 2));
}

TEST_F(ContinuousRegression, DegenerateTablesGiveZero) {
    const Pair flat = makePair(
        3, 1, [](int, int) { return 4; }, [](int, int) { return 0.0; });
    Pair exact = flat;  // every subject equal to its cell mean: SSE = 0
    // With the code as trait the cells differ from each other but have no spread inside, so an F
    // would divide by zero.
    for (std::size_t s = 0; s < exact.trait.size(); ++s) exact.trait[s] = exact.snp1[s];
    // Only code 0 has two subjects, so the whole residual sum of squares comes from their noise,
    // on one degree of freedom.
    const Pair tiny = makePair(
        3, 1, [](int r, int) { return r == 0 ? 2 : 1; },
        [](int r, int) { return 1.0 * r; });  // N = 4 > dim1 only by 1
    // With only code 1 present there is nothing to contrast, and the additive regressor is a
    // multiple of the intercept.
    const Pair oneCode = makePair(
        3, 1, [](int r, int) { return r == 1 ? 9 : 0; }, [](int, int) { return 0.0; });
    struct Case {
        const char* name;
        HypothesisOption hypothesis;
        const Pair* data;
        // True expects exactly 0, false a value above 0.
        bool zero;
    };
    const std::vector<Case> cases = {
        {"association, SSE 0", HypothesisOption::Association, &exact, true},
        {"additive, SSE 0", HypothesisOption::Additive, &exact, true},
        {"association, N = dim1 + 1 still tests", HypothesisOption::Association, &tiny, false},
        {"association, one code", HypothesisOption::Association, &oneCode, true},
        {"additive, one code (singular system)", HypothesisOption::Additive, &oneCode, true},
    };
    for (const Case& c : cases) {
        settings.hypothesisOption = c.hypothesis;
        const double value = oneMarker(*c.data, 3);
        // Checked for every case, since a zero residual or a singular system could otherwise
        // surface as infinity or NaN.
        EXPECT_TRUE(std::isfinite(value)) << c.name;
        if (c.zero)
            EXPECT_EQ(value, 0.0) << c.name;
        else
            EXPECT_GT(value, 0.0) << c.name;
    }
    // With a single column there is no interaction to test, whatever the row means are.
    settings.hypothesisOption = HypothesisOption::Epistasis;
    EXPECT_EQ(pair(exact, 3, 1), 0.0);
    // One cell holds all subjects, so neither hypothesis has a contrast.
    const Pair single = makePair(
        1, 1, [](int, int) { return 5; }, [](int, int) { return 0.0; });
    EXPECT_EQ(pair(single, 1, 1), 0.0);
    settings.hypothesisOption = HypothesisOption::Association;
    EXPECT_EQ(pair(single, 1, 1), 0.0);
}

// --- The adjusted pair statistic -------------------------------------------------------------

class ContinuousAdjust : public ContinuousRegression {
  protected:
    // Replaces the base SetUp without calling it, so the traditional mode is not set here. The
    // base TearDown still resets the settings.
    void SetUp() override {
        settings = RunSettings{};
        settings.mainModeOption = MainModeOption::HloMode;
        settings.generationOption = GenerationOption::OneCellApproach;
        settings.analysisOption = AnalysisOption::TwoTests;
        settings.adjustOption = AdjustOption::CoDominant;
    }
    // a1 and a2 choose whose main effects enter the model. Capture and text work as in oneMarker.
    double adjust(const Pair& p, std::uint16_t dim1, std::uint16_t dim2, bool a1, bool a2,
                  std::string* text = nullptr) {
        CoutCapture capture;
        const double value = ContinuousTestStat::computeContinuous2DAdjust(
            p.trait, p.snp1, p.snp2, dim1, dim2, a1, a2, text != nullptr);
        if (text != nullptr) *text = capture.text();
        return value;
    }
};

// The text after the cell lines.
std::string afterCells(const std::string& text) { return text.substr(text.find("HLO matrix:")); }

// The adjusted statistic computed directly: per cell and per group, the F of an indicator added
// to the main-effects design `main` (with `coefficients` columns), fitted on the subjects.
struct Reference {
    double value = 0.0;
    std::string hlo;       // the reduced table's labels, as the diagnostics write them
    std::string reported;  // the group test reported
};
// Labels each cell by its own F test, then pools the H cells and the L cells and tests each pool
// as one indicator; the larger of the two is the value. The columns of main must be independent,
// because an aliased main fit would report a residual of 0.
Reference referenceAdjust(const Pair& p, std::uint16_t dim1, std::uint16_t dim2,
                          const DesignRow& main, int coefficients) {
    std::vector<std::vector<int>> size(dim1, std::vector<int>(dim2, 0));
    double N = 0;
    for (std::size_t s = 0; s < p.trait.size(); ++s) {
        if (p.snp1[s] == kMissingGenotype || p.snp2[s] == kMissingGenotype) continue;
        ++size[p.snp1[s]][p.snp2[s]];
        ++N;
    }
    // The extra 1 is for the indicator that each test adds to the main effects.
    const double df = N - coefficients - 1;
    const double rssMain = residualSS(p, main);
    // The value that an F variable with 1 and df degrees of freedom exceeds with probability 0.1.
    const double critical = boost::math::quantile(
        boost::math::complement(boost::math::fisher_f_distribution<double>(1.0, df), 0.1));
    using Cells = std::vector<std::pair<int, int>>;
    // F of one indicator covering all the given cells. Its coefficient is the last in the design,
    // and its sign tells whether these cells lie above or below what the main effects predict.
    auto indicatorF = [&](const Cells& cells, double* beta) {
        const OlsFit fit = leastSquares(p, [&](std::size_t s) {
            std::vector<double> x = main(s);
            double flag = 0.0;
            // The cells are distinct, so a subject matches at most one and the flag is 0 or 1.
            for (const auto& [r, c] : cells) flag += p.snp1[s] == r && p.snp2[s] == c;
            x.push_back(flag);
            return x;
        });
        // Returned before beta.back(), since an aliased fit has no coefficients. The value -1 lies
        // below any critical value and is raised to 0 in the group tests.
        if (fit.aliased) return -1.0;
        if (beta != nullptr) *beta = fit.beta.back();
        return (rssMain - fit.rss) * df / fit.rss;
    };
    // A code without complete subjects gets no row in the printed table, just as colUsed drops its
    // column.
    auto rowUsed = [&](int r) {
        int n = 0;
        for (int c = 0; c < dim2; ++c) n += size[r][c];
        return n > 0;
    };
    auto colUsed = [&](int c) {
        int n = 0;
        for (int r = 0; r < dim1; ++r) n += size[r][c];
        return n > 0;
    };
    Reference ref;
    Cells high, low;
    for (int r = 0; r < dim1; ++r) {
        if (!rowUsed(r)) continue;
        for (int c = 0; c < dim2; ++c) {
            if (!colUsed(c)) continue;
            char label = 'O';
            double beta = 0.0;
            // The size check comes first, so cells below the minimum are never fitted. beta is
            // read only after a passed test, when indicatorF has set it.
            if (size[r][c] >= settings.minGroupSizeParam &&
                indicatorF({{r, c}}, &beta) >= critical) {
                label = beta > 0 ? 'H' : 'L';
                (beta > 0 ? high : low).push_back({r, c});
            }
            ref.hlo += std::string(1, label) + " ";
        }
        ref.hlo += "\n";
    }
    // Cells that pass one by one may still form an aliased indicator together; max turns the
    // resulting -1 into 0.
    const double testH = high.empty() ? 0.0 : std::max(0.0, indicatorF(high, nullptr));
    const double testL = low.empty() ? 0.0 : std::max(0.0, indicatorF(low, nullptr));
    ref.value = testH > testL ? testH : testL;
    // H is reported only when strictly larger, so a tie goes to L if positive. Two zeros give
    // "None".
    ref.reported = testH > testL ? "H-VS-LO" : testL > 0 ? "L-VS-HO" : "None";
    return ref;
}

TEST_F(ContinuousAdjust, CoDominantBothMarkersOnAFullTable) {
    // Main effects of both markers and one cell, (1,1), above them.
    const Pair p = makePair(
        3, 3, [](int r, int c) { return 12 + r + 2 * c; },
        [](int r, int c) { return 1.5 * r - c + (r == 1 && c == 1 ? 0.6 : 0); });
    // An intercept and two indicators per marker, with code 0 as the baseline: five independent
    // columns.
    auto main = [&](std::size_t s) {
        return std::vector<double>{1, is(p.snp1[s], 1), is(p.snp1[s], 2), is(p.snp2[s], 1),
                                   is(p.snp2[s], 2)};
    };
    const Reference ref = referenceAdjust(p, 3, 3, main, 5);  // df = N - 6
    // Both labels must occur, otherwise one of the two group tests would go unchecked. Raising a
    // single cell also pushes others below the main-effects fit, which is where the L cells come
    // from.
    ASSERT_NE(ref.hlo.find('H'), std::string::npos);
    ASSERT_NE(ref.hlo.find('L'), std::string::npos);

    std::string text;
    const double value = adjust(p, 3, 3, true, true, &text);
    EXPECT_NEAR(value, ref.value, relativeTolerance(value));
    std::ostringstream expected;
    expected << "HLO matrix:\n"
             << ref.hlo << "test reported: " << ref.reported << "\ntest-statistic: " << value
             << '\n';
    EXPECT_EQ(afterCells(text), expected.str());
    // The first cell line starts with the two codes and the size; cell (0, 0) has 12 + 0 + 2 * 0
    // subjects.
    EXPECT_EQ(text.substr(0, text.find(" average=")), "0 0 size=12");
}

TEST_F(ContinuousAdjust, AdditiveAdjustmentNumbersTheRowsOfTheReducedTable) {
    settings.adjustOption = AdjustOption::Additive;
    // First marker codes 0, 2, 3 (code 1 never seen) become rows 0, 1, 2 of the reduced table
    // and enter the model as 0, 1, 2, not as their codes.
    const Pair p = makePair(
        4, 2, [](int r, int c) { return r == 1 ? 0 : 10 + r + c; },
        [](int r, int c) { return 0.3 * r * r + (r == 2 && c == 1 ? 0.8 : 0.0); });
    // Maps codes 0, 2, 3 to row numbers 0, 1, 2.
    auto rowNumber = [&](std::size_t s) { return p.snp1[s] == 0 ? 0.0 : p.snp1[s] - 1.0; };
    const Reference ref = referenceAdjust(
        p, 4, 2,
        [&](std::size_t s) {
            return std::vector<double>{1, rowNumber(s)};
        },
        2);
    // The same model with the raw codes 0, 2, 3 as regressor, kept only to show that it gives
    // another value.
    const Reference byCode = referenceAdjust(
        p, 4, 2,
        [&](std::size_t s) {
            return std::vector<double>{1, 1.0 * p.snp1[s]};
        },
        2);
    // Without a clear gap between the two references, the check below could not tell row numbers
    // from codes.
    ASSERT_GT(std::fabs(ref.value - byCode.value), 1e-3 * ref.value);

    std::string text;
    EXPECT_NEAR(adjust(p, 4, 2, true, false, &text), ref.value, relativeTolerance(ref.value));
    // afterCells starts at "HLO", so the difference of the two positions is the length of the
    // matrix part before "test reported".
    EXPECT_EQ(afterCells(text).substr(0, text.find("test") - text.find("HLO")),
              "HLO matrix:\n" + ref.hlo);

    // Both markers additive: three columns, the second marker's code as the third.
    const Reference both = referenceAdjust(
        p, 4, 2,
        [&](std::size_t s) {
            return std::vector<double>{1, rowNumber(s), 1.0 * p.snp2[s]};
        },
        3);
    EXPECT_NEAR(adjust(p, 4, 2, true, true), both.value, relativeTolerance(both.value));
}

TEST_F(ContinuousAdjust, AliasedAndSmallCellsAreNotTested) {
    // Row 2 holds one non-empty cell: with the first marker adjusted co-dominantly its indicator
    // equals the row's and is aliased, however far its mean lies. No other cell departs.
    const Pair p = makePair(
        3, 2, [](int r, int c) { return r == 2 ? (c == 0 ? 15 : 0) : 15; },
        [](int r, int) { return r == 2 ? 40.0 : 0.0; });
    std::string text;
    // Exactly 0, since no cell gets a label and both groups stay empty.
    EXPECT_EQ(adjust(p, 3, 2, true, false, &text), 0.0);
    EXPECT_EQ(afterCells(text),
              "HLO matrix:\nO O \nO O \nO O \ntest reported: None\ntest-statistic: 0\n");

    // With the second marker adjusted instead the cell is tested and found high, unless it is
    // smaller than the minimum group size (its rest is not checked).
    EXPECT_GT(adjust(p, 3, 2, false, true, &text), 0.0);
    // The heading takes 12 characters and each of the first two rows 5, so position 22 is where
    // row 2 starts.
    EXPECT_EQ(afterCells(text).substr(22, 4), "H O ");
    // The occupied cells hold 15 subjects each, so a minimum of 16 leaves none of them to test.
    settings.minGroupSizeParam = 16;
    adjust(p, 3, 2, false, true, &text);
    EXPECT_EQ(afterCells(text).substr(22, 4), "O O ");
}

}  // namespace
}  // namespace zovek
