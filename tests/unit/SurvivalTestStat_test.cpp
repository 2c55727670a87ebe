// Survival pair statistics: labels and final contrasts against a straightforward logrank
// implementation, the choice of contrast by the labels that occur, the tie rules, the
// critical-value boundary and independence from the input order.
#include "stats/SurvivalTestStat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunSettings.hpp"

namespace zovek {
namespace {

/// What `body` writes on standard output.
template <class Body>
std::string capturedOutput(Body body) {
    std::ostringstream out;
    std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
    body();
    std::cout.rdbuf(previous);
    return out.str();
}

std::string formatted(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

/// A survival data set for one marker pair.
struct PairData {
    std::vector<SurvivalObject> trait;
    GenotypeColumn snp1, snp2;
    std::uint16_t dim1 = 3, dim2 = 3;
};

/// Observed minus expected events of the subjects with `tested` against all subjects with
/// `compared`, and its variance, summed over the distinct event times.
struct Logrank {
    double U = 0.0;
    double V = 0.0;
    double chiSquare() const { return V > 0.0 ? U * U / V : 0.0; }
};

Logrank referenceLogrank(const std::vector<SurvivalObject>& trait,
                         const std::function<bool(std::size_t)>& tested,
                         const std::function<bool(std::size_t)>& compared) {
    std::vector<double> eventTimes;
    for (std::size_t i = 0; i < trait.size(); ++i) {
        if (compared(i) && !trait[i].censoring) eventTimes.push_back(trait[i].time);
    }
    std::sort(eventTimes.begin(), eventTimes.end());
    eventTimes.erase(std::unique(eventTimes.begin(), eventTimes.end()), eventTimes.end());
    Logrank result;
    for (double t : eventTimes) {
        double n = 0, n1 = 0, d = 0, o1 = 0;
        for (std::size_t i = 0; i < trait.size(); ++i) {
            if (!compared(i) || trait[i].time < t) continue;
            const bool event = trait[i].time == t && !trait[i].censoring;
            n += 1;
            d += event;
            if (tested(i)) {
                n1 += 1;
                o1 += event;
            }
        }
        result.U += o1 - d * n1 / n;
        const double tieCorrection = d > 1 ? (n - d) / (n - 1) : 1.0;
        result.V += d * (n1 / n) * (1 - n1 / n) * tieCorrection;
    }
    return result;
}

/// Labels, final contrast and diagnostics of a pair, computed the straightforward way.
struct Expected {
    std::string labels;  // cell by cell
    double result = 0.0;
    std::string contrasted;
};

Expected referencePair(const PairData& data) {
    const std::size_t cells = static_cast<std::size_t>(data.dim1) * data.dim2;
    std::vector<long> cellOf(data.trait.size(), -1);
    std::vector<std::size_t> size(cells, 0);
    std::size_t N = 0;
    for (std::size_t i = 0; i < data.trait.size(); ++i) {
        if (data.snp1[i] < 0 || data.snp2[i] < 0) continue;
        cellOf[i] = data.snp1[i] * data.dim2 + data.snp2[i];
        ++size[cellOf[i]];
        ++N;
    }
    const double critical = boost::math::quantile(boost::math::complement(
        boost::math::chi_squared_distribution<double>(1.0), settings.pvalParam));
    const auto known = [&](std::size_t i) { return cellOf[i] >= 0; };
    Expected e;
    for (std::size_t c = 0; c < cells; ++c) {
        char label = 'O';
        if (size[c] >= settings.minGroupSizeParam && N - size[c] >= settings.minGroupSizeParam) {
            const Logrank test = referenceLogrank(
                data.trait, [&](std::size_t i) { return cellOf[i] == long(c); }, known);
            if (test.chiSquare() > critical) label = test.U > 0 ? 'H' : 'L';
        }
        e.labels += label;
    }
    const auto labelled = [&](const std::string& letters) {
        return [&, letters](std::size_t i) {
            return known(i) && letters.find(e.labels[cellOf[i]]) != std::string::npos;
        };
    };
    const auto has = [&](char l) { return e.labels.find(l) != std::string::npos; };
    const auto one = [&](char a, char b) {
        e.result = referenceLogrank(data.trait, labelled({a}), labelled({a, b})).chiSquare();
        e.contrasted = std::string{a} + "-VS-" + b;
    };
    e.contrasted = "None";
    if (settings.analysisOption == AnalysisOption::HVsL) {
        if (has('H') && has('L')) one('H', 'L');
    } else if (has('H') && has('L') && has('O')) {
        const double h = referenceLogrank(data.trait, labelled("H"), known).chiSquare();
        const double l = referenceLogrank(data.trait, labelled("L"), known).chiSquare();
        e.result = l >= h ? l : h;
        e.contrasted = l >= h ? "LvsHO" : "HvsLO";
    } else if (has('H') && has('L')) {
        one('H', 'L');
    } else if (has('H') && has('O')) {
        one('H', 'O');
    } else if (has('L') && has('O')) {
        one('L', 'O');
    }
    return e;
}

/// Random pair data: integer times (many ties) shortened in the first row and column of
/// cells, lengthened in the last, about a third censored and a few missing codes.
PairData randomPair(unsigned seed, std::size_t subjects) {
    std::mt19937 gen(seed);
    PairData data;
    for (std::size_t i = 0; i < subjects; ++i) {
        const auto a = static_cast<GenotypeCode>(gen() % 3);
        const auto b = static_cast<GenotypeCode>(gen() % 3);
        const int shift = (a == 0 && b == 0) ? -12 : (a == 2 && b == 2) ? 12 : a == 1 ? 3 : 0;
        const int time = std::max(1, static_cast<int>(gen() % 30) + shift);
        data.trait.push_back({static_cast<double>(time), gen() % 3 == 0});
        data.snp1.push_back(gen() % 25 == 0 ? kMissingGenotype : a);
        data.snp2.push_back(gen() % 25 == 0 ? kMissingGenotype : b);
    }
    return data;
}

/// Diagnostics of a pair: its labels as rows of dim2, then the contrast.
std::string diagnostics(const PairData& data, const std::string& labels,
                        const std::string& contrasted, double result) {
    std::string text = "HLO matrix:\n";
    for (std::size_t r = 0; r < data.dim1; ++r) {
        for (std::size_t c = 0; c < data.dim2; ++c)
            text += std::string{labels[r * data.dim2 + c], ' '};
        text += '\n';
    }
    return text + "Categories contrasted: " + contrasted + "\nLogrank test: " + formatted(result) +
           "\n";
}

class SurvivalTestStatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The statistic reads only the contrast, the cut-off and the minimum cell size.
        settings = RunSettings{};
        settings.analysisOption = AnalysisOption::HVsL;
    }
    void TearDown() override { settings = RunSettings{}; }

    /// Runs the pair statistic with diagnostics, returning its value and text.
    static double run(const PairData& data, std::string& text) {
        double result = 0.0;
        text = capturedOutput([&] {
            result = SurvivalTestStat::computeSurvival2DTestStat(data.trait, data.snp1, data.snp2,
                                                                 data.dim1, data.dim2, true);
        });
        return result;
    }
};

TEST_F(SurvivalTestStatTest, AgreesWithStraightforwardLogrank) {
    int withAllThreeLabels = 0;
    for (AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " two-tests "
                                            << (analysis == AnalysisOption::TwoTests));
            settings.analysisOption = analysis;
            const PairData data = randomPair(seed, 160);
            const Expected e = referencePair(data);
            withAllThreeLabels += e.labels.find_first_of("H") != std::string::npos &&
                                  e.labels.find('L') != std::string::npos &&
                                  e.labels.find('O') != std::string::npos;
            std::string text;
            const double result = run(data, text);
            EXPECT_NEAR(result, e.result, 1e-12 * std::max(1.0, e.result));
            EXPECT_EQ(text, diagnostics(data, e.labels, e.contrasted, result));
            // The scans call without diagnostics and get the same value.
            EXPECT_EQ(SurvivalTestStat::computeSurvival2DTestStat(data.trait, data.snp1, data.snp2,
                                                                  3, 3, false),
                      result);
        }
    }
    EXPECT_GT(withAllThreeLabels, 0) << "the data sets should exercise the two-tests contrast";
}

TEST_F(SurvivalTestStatTest, InputOrderDoesNotChangeTheResult) {
    settings.analysisOption = AnalysisOption::TwoTests;
    const PairData data = randomPair(11, 200);
    std::string original;
    const double value = run(data, original);
    ASSERT_GT(value, 0.0);

    std::vector<std::size_t> order(data.trait.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 gen(5);
    for (int shuffle = 0; shuffle < 3; ++shuffle) {
        std::shuffle(order.begin(), order.end(), gen);
        PairData permuted = data;
        for (std::size_t k = 0; k < order.size(); ++k) {
            permuted.trait[k] = data.trait[order[k]];
            permuted.snp1[k] = data.snp1[order[k]];
            permuted.snp2[k] = data.snp2[order[k]];
        }
        std::string text;
        EXPECT_EQ(run(permuted, text), value);
        EXPECT_EQ(text, original);
    }
    std::string again;
    EXPECT_EQ(run(data, again), value);
}

/// One cell of a hand-made table: 'H' three events at time 1, 'L' three subjects censored at
/// time 100, 'O' one subject (too small to test) with an event at time 50.
void addCell(char kind, GenotypeCode code, PairData& data) {
    const int count = kind == 'O' ? 1 : 3;
    for (int s = 0; s < count; ++s) {
        data.trait.push_back(kind == 'H'   ? SurvivalObject{1.0, false}
                             : kind == 'L' ? SurvivalObject{100.0, true}
                                           : SurvivalObject{50.0, false});
        data.snp1.push_back(code);
        data.snp2.push_back(0);
    }
}

TEST_F(SurvivalTestStatTest, LabelsThatOccurChooseTheContrast) {
    // Every positive statistic is significant (pvalParam 1: critical value 0), so the cells
    // take the labels they are made for.
    settings.pvalParam = 1.0;
    settings.minGroupSizeParam = 2;
    struct Case {
        AnalysisOption analysis;
        std::string cells;
        std::string contrasted;
    };
    const std::vector<Case> cases = {
        {AnalysisOption::TwoTests, "HL", "H-VS-L"},  {AnalysisOption::TwoTests, "HOO", "H-VS-O"},
        {AnalysisOption::TwoTests, "LOO", "L-VS-O"}, {AnalysisOption::TwoTests, "OO", "None"},
        {AnalysisOption::TwoTests, "HLO", "LvsHO"},  {AnalysisOption::HVsL, "HLO", "H-VS-L"},
        {AnalysisOption::HVsL, "HOO", "None"},       {AnalysisOption::HVsL, "LOO", "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells + " " + c.contrasted);
        settings.analysisOption = c.analysis;
        PairData data;
        data.dim1 = static_cast<std::uint16_t>(c.cells.size());
        data.dim2 = 1;
        for (std::size_t k = 0; k < c.cells.size(); ++k) addCell(c.cells[k], GenotypeCode(k), data);
        std::string text;
        const double result = run(data, text);
        const Expected e = referencePair(data);
        ASSERT_EQ(e.labels, c.cells);
        EXPECT_EQ(e.contrasted, c.contrasted);
        EXPECT_NEAR(result, e.result, 1e-12);
        EXPECT_EQ(text, diagnostics(data, c.cells, c.contrasted, result));
        EXPECT_EQ(c.contrasted == "None", result == 0.0);
    }
}

TEST_F(SurvivalTestStatTest, StatisticEqualToTheCriticalValueIsNotSignificant) {
    // pvalParam 1 makes the critical value 0. Both cells: one event at time 1 and one subject
    // censored at time 2. At time 1 each cell expects 2 × 2/4 = 1 event and has 1: numZ is
    // exactly 0 with denZ 1/3, a statistic equal to the critical value. One more event in the
    // first cell makes it H and the other L.
    settings.pvalParam = 1.0;
    settings.minGroupSizeParam = 2;
    struct Case {
        std::vector<SurvivalObject> trait;
        std::string labels;
    };
    const std::vector<Case> cases = {
        {{{1, false}, {2, true}, {1, false}, {2, true}}, "OO"},
        {{{1, false}, {2, false}, {1, false}, {2, true}}, "HL"},
    };
    for (const Case& c : cases) {
        PairData data{c.trait, {0, 0, 1, 1}, {0, 0, 0, 0}, 2, 1};
        std::string text;
        run(data, text);
        EXPECT_EQ(text.substr(0, 18),
                  std::string("HLO matrix:\n") + c.labels[0] + " \n" + c.labels[1] + " \n");
    }
}

TEST_F(SurvivalTestStatTest, TwoLogrankTestsReportTheLTestOnATie) {
    // Cells 0 and 1 have identical events (times 1, 2, 3), so their tests against the rest are
    // equal bit for bit; cell 2 has its events late. Any label other than H and O counts as L.
    std::vector<SurvivalGroupObject> group_vect;
    for (std::uint16_t cell = 0; cell < 3; ++cell) {
        for (double t : {1.0, 2.0, 3.0})
            group_vect.push_back({cell == 2 ? t + 10 : t, false, cell});
    }
    std::vector<SurvivalObject> trait;
    for (const auto& s : group_vect) trait.push_back({s.time, s.censoring});
    const auto inCell = [&](std::uint16_t cell) {
        return [&, cell](std::size_t i) { return group_vect[i].group == cell; };
    };
    const auto all = [](std::size_t) { return true; };
    const double expected = referenceLogrank(trait, inCell(1), all).chiSquare();
    ASSERT_GT(expected, 0.0);

    struct Case {
        std::vector<char> hlo_matrix;
        std::string contrasted;
    };
    const std::vector<Case> cases = {
        {{'H', 'L', 'O'}, "LvsHO"},
        {{'H', 'X', 'O'}, "LvsHO"},
        {{'L', 'H', 'O'}, "LvsHO"},
    };
    for (const Case& c : cases) {
        const std::string text = capturedOutput([&] {
            EXPECT_NEAR(SurvivalTestStat::computeTwoLogrankTests(group_vect, c.hlo_matrix, true),
                        expected, 1e-12);
        });
        EXPECT_EQ(text.substr(0, text.find('\n')), "Categories contrasted: " + c.contrasted);
    }
    // Shuffled input gives the same value.
    std::vector<SurvivalGroupObject> reversed(group_vect.rbegin(), group_vect.rend());
    EXPECT_EQ(SurvivalTestStat::computeTwoLogrankTests(reversed, {'H', 'L', 'O'}, false),
              SurvivalTestStat::computeTwoLogrankTests(group_vect, {'H', 'L', 'O'}, false));
    // Only O subjects: no variance in either test.
    EXPECT_EQ(capturedOutput([&] {
                  EXPECT_EQ(
                      SurvivalTestStat::computeTwoLogrankTests(group_vect, {'O', 'O', 'O'}, true),
                      0.0);
              }),
              "Categories contrasted: None\nLogrank test: 0\n");
}

TEST_F(SurvivalTestStatTest, SingleMarkersScoreZeroSilently) {
    const PairData data = randomPair(3, 60);
    EXPECT_EQ(capturedOutput([&] {
                  EXPECT_EQ(
                      SurvivalTestStat::computeSurvival1DTestStat(data.trait, data.snp1, 3, true),
                      0.0);
              }),
              "");
}

}  // namespace
}  // namespace zovek
