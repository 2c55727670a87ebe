// Multi-trait statistics: cell labels and final contrasts against a Hotelling statistic
// computed directly from the subjects, the sign and boundary rules of the labels, the tie rule
// of the two-tests contrast and the degenerate tables that must score 0.
#include "stats/MultiTestStat.hpp"

#include <gtest/gtest.h>

#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/RunSettings.hpp"

namespace zovek {
namespace {

using Subject = std::vector<double>;
using Group = std::vector<Subject>;

template <class Body>
std::string capturedOutput(Body body) {
    std::ostringstream out;
    std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
    body();
    std::cout.rdbuf(previous);
    return out.str();
}

/// Two-sample Hotelling statistic on the F scale, straight from the subjects, with the pooled
/// covariance inverted by Gauss-Jordan elimination with partial pivoting.
struct Hotelling {
    double F;
    double risk;  // sum of the components of S⁻¹ (mean1 − mean2)
};

Hotelling referenceHotelling(const Group& g1, const Group& g2) {
    const std::size_t T = g1[0].size();
    const double n1 = g1.size(), n2 = g2.size();
    const auto mean = [T](const Group& g) {
        Subject m(T, 0.0);
        for (const Subject& s : g)
            for (std::size_t t = 0; t < T; ++t) m[t] += s[t] / g.size();
        return m;
    };
    const Subject m1 = mean(g1), m2 = mean(g2);
    std::vector<std::vector<double>> a(T, std::vector<double>(2 * T, 0.0));
    for (const auto& [g, m] : {std::pair{&g1, &m1}, std::pair{&g2, &m2}}) {
        for (const Subject& s : *g)
            for (std::size_t r = 0; r < T; ++r)
                for (std::size_t c = 0; c < T; ++c)
                    a[r][c] += (s[r] - (*m)[r]) * (s[c] - (*m)[c]) / (n1 + n2 - 2);
    }
    for (std::size_t r = 0; r < T; ++r) a[r][T + r] = 1.0;
    for (std::size_t col = 0; col < T; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < T; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        const double p = a[col][col];
        for (double& v : a[col]) v /= p;
        for (std::size_t r = 0; r < T; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            for (std::size_t c = 0; c < 2 * T; ++c) a[r][c] -= f * a[col][c];
        }
    }
    double quadratic = 0.0, risk = 0.0;
    for (std::size_t r = 0; r < T; ++r) {
        for (std::size_t c = 0; c < T; ++c) {
            quadratic += (m1[r] - m2[r]) * a[r][T + c] * (m1[c] - m2[c]);
            risk += a[r][T + c] * (m1[c] - m2[c]);
        }
    }
    const double T2 = n1 * n2 / (n1 + n2) * quadratic;
    return {(n1 + n2 - T - 1) / (T * (n1 + n2 - 2)) * T2, risk};
}

/// A marker's data: the subjects of each genotype cell.
struct MarkerData {
    MultiTraitMatrix diagnostic_matrix;
    GenotypeColumn snp1;
    std::uint16_t dim1 = 0;
};

MarkerData markerData(const std::vector<Group>& cells) {
    MarkerData data{MultiTraitMatrix(cells[0].empty() ? 2 : cells[0][0].size()), {}, 0};
    data.dim1 = static_cast<std::uint16_t>(cells.size());
    // Interleave the cells so that the input order is not the cell order.
    for (std::size_t k = 0, left = 1; left > 0; ++k) {
        left = 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (k >= cells[c].size()) continue;
            data.diagnostic_matrix.appendRow(cells[c][k]);
            data.snp1.push_back(static_cast<GenotypeCode>(c));
            ++left;
        }
    }
    return data;
}

/// `n` subjects around `centre` with correlated noise.
Group randomGroup(std::mt19937& gen, std::size_t n, const Subject& centre) {
    const auto noise = [&gen] {
        double sum = 0.0;
        for (int k = 0; k < 12; ++k) sum += gen() / 4294967296.0;
        return sum - 6.0;
    };
    Group g;
    for (std::size_t i = 0; i < n; ++i) {
        const double common = noise();
        Subject s;
        for (double c : centre) s.push_back(c + 0.6 * common + noise());
        g.push_back(s);
    }
    return g;
}

Group joined(const Group& a, const Group& b) {
    Group g = a;
    g.insert(g.end(), b.begin(), b.end());
    return g;
}

class MultiTestStatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The statistic reads only the contrast, the cut-off and the minimum cell size.
        settings = RunSettings{};
        settings.analysisOption = AnalysisOption::HVsL;
    }
    void TearDown() override { settings = RunSettings{}; }

    static double run(const MarkerData& data, std::string& text) {
        settings.traitAmount = static_cast<std::uint16_t>(data.diagnostic_matrix.traitAmount());
        double result = 0.0;
        text = capturedOutput([&] {
            result = MultiTestStat::computeMulti1DTestStat(data.diagnostic_matrix, data.snp1,
                                                           data.dim1, true);
        });
        return result;
    }
};

TEST_F(MultiTestStatTest, AgreesWithHotellingFromTheSubjects) {
    // A high cell, a low cell and a small cell between them (too small to test: O).
    for (std::size_t T : {2u, 3u}) {
        for (AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
            SCOPED_TRACE(testing::Message()
                         << T << " traits, two-tests " << (analysis == AnalysisOption::TwoTests));
            settings.analysisOption = analysis;
            std::mt19937 gen(static_cast<unsigned>(T));
            const std::vector<Group> cells = {randomGroup(gen, 14, Subject(T, 1.2)),
                                              randomGroup(gen, 17, Subject(T, -1.0)),
                                              randomGroup(gen, 6, Subject(T, 0.1))};
            const MarkerData data = markerData(cells);
            std::string text;
            const double result = run(data, text);

            const double N = 37;
            const double critical = boost::math::quantile(boost::math::complement(
                boost::math::fisher_f_distribution<double>(T, N - T - 1), settings.pvalParam));
            const Hotelling cell0 = referenceHotelling(cells[0], joined(cells[1], cells[2]));
            const Hotelling cell1 = referenceHotelling(cells[1], joined(cells[0], cells[2]));
            ASSERT_GT(cell0.F, critical);
            ASSERT_GT(cell0.risk, 0.0);
            ASSERT_GT(cell1.F, critical);
            ASSERT_LT(cell1.risk, 0.0);

            double expected = referenceHotelling(cells[0], cells[1]).F;
            std::string contrasted = "H-VS-L";
            if (analysis == AnalysisOption::TwoTests) {
                const double h = referenceHotelling(cells[0], joined(cells[1], cells[2])).F;
                const double l = referenceHotelling(cells[1], joined(cells[0], cells[2])).F;
                expected = h > l ? h : l;
                contrasted = h > l ? "H-VS-LO" : "L-VS-HO";
            }
            EXPECT_NEAR(result, expected, 1e-10 * expected);
            std::ostringstream value;
            value << result;
            EXPECT_EQ(text, "HLO matrix:\nH L O \nCategories contrasted: " + contrasted +
                                "\nF test: " + value.str() + "\n");
        }
    }
}

TEST_F(MultiTestStatTest, TwoTestsReportTheLTestOnATie) {
    // Only an H and an L cell: H against L and O is L against H and O, bit for bit.
    std::mt19937 gen(7);
    const MarkerData data = markerData(
        {randomGroup(gen, 12, {1.5, 1.0, 0.5}), randomGroup(gen, 15, {-1.0, -1.0, 0.0})});
    std::string hVsL, twoTests;
    const double byHVsL = run(data, hVsL);
    settings.analysisOption = AnalysisOption::TwoTests;
    EXPECT_EQ(run(data, twoTests), byHVsL);
    ASSERT_GT(byHVsL, 0.0);
    EXPECT_EQ(twoTests, hVsL);  // with no O subjects the L test is reported as H-VS-L
}

/// Twelve subjects per cell at `centre` ± 1 in each of two traits, every sign combination
/// three times: the cell scatter is exactly diag(12, 12).
Group square(double x, double y) {
    Group g;
    for (int k = 0; k < 3; ++k)
        for (double dx : {-1.0, 1.0})
            for (double dy : {-1.0, 1.0}) g.push_back({x + dx, y + dy});
    return g;
}

TEST_F(MultiTestStatTest, LabelSignAndBoundary) {
    // With both cell scatters diag(12, 12) the pooled inverse is diagonal with equal entries,
    // so a mean difference (a, −a) has a risk value of exactly 0, which counts as H for both
    // cells. With pvalParam 1 the critical value is 0 and equal means give F = 0: not
    // significant, so O rather than H.
    struct Case {
        double pvalParam;
        Group first;
        std::string labels;
    };
    const std::vector<Case> cases = {
        {0.1, square(10, -10), "H H "}, {0.1, square(-10, 10), "H H "},
        {0.1, square(10, 10), "H L "},  {0.1, square(-10, -10), "L H "},
        {1.0, square(0, 0), "O O "},    {1.0, square(0.5, 0), "H L "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels);
        settings.pvalParam = c.pvalParam;
        std::string text;
        run(markerData({c.first, square(0, 0)}), text);
        EXPECT_EQ(text.substr(0, text.find('\n', 12) + 1), "HLO matrix:\n" + c.labels + "\n");
    }
}

TEST_F(MultiTestStatTest, DegenerateTablesScoreZero) {
    std::mt19937 gen(3);
    // Two identical traits: every pooled matrix is singular.
    std::vector<Group> identical = {randomGroup(gen, 12, {3.0}), randomGroup(gen, 12, {0.0}),
                                    randomGroup(gen, 12, {-3.0})};
    for (Group& g : identical)
        for (Subject& s : g) s.push_back(s[0]);
    // Four subjects on three traits: N = T + 1 leaves no F degrees of freedom.
    const std::vector<Group> tooFew = {{{1, 2, 3}, {2, 1, 0}}, {{5, 1, 2}, {0, 4, 1}}};
    MarkerData allMissing = markerData(identical);
    for (GenotypeCode& code : allMissing.snp1) code = kMissingGenotype;

    struct Case {
        const char* name;
        MarkerData data;
        std::uint16_t minGroup;
        AnalysisOption analysis;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"identical, H-VS-L", markerData(identical), 10, AnalysisOption::HVsL,
         "HLO matrix:\nO O O \nCategories contrasted: None\n"},
        {"identical, two tests", markerData(identical), 10, AnalysisOption::TwoTests,
         "HLO matrix:\nO O O \nCategories contrasted: L-VS-HO\nF test: 0\n"},
        {"N = T + 1", markerData(tooFew), 2, AnalysisOption::HVsL,
         "HLO matrix:\nO O \nCategories contrasted: None\n"},
        {"all codes missing", allMissing, 10, AnalysisOption::TwoTests,
         "HLO matrix:\nO O O \nCategories contrasted: H-VS-L\nF test: 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.minGroupSizeParam = c.minGroup;
        settings.analysisOption = c.analysis;
        std::string text;
        EXPECT_EQ(run(c.data, text), 0.0);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(MultiTestStatTest, PairLeavesOutSubjectsMissingAtEitherMarker) {
    // A pair whose second marker has a single code is the first marker alone, without the
    // subjects missing at the second marker.
    std::mt19937 gen(11);
    MarkerData data =
        markerData({randomGroup(gen, 14, {1.0, 0.5}), randomGroup(gen, 14, {-1.0, 0.0}),
                    randomGroup(gen, 9, {0.0, 2.0})});
    GenotypeColumn snp2(data.snp1.size(), 0);
    for (std::size_t i = 0; i < snp2.size(); i += 5) snp2[i] = kMissingGenotype;
    data.snp1[3] = kMissingGenotype;
    MarkerData single = data;
    for (std::size_t i = 0; i < snp2.size(); ++i)
        if (snp2[i] == kMissingGenotype) single.snp1[i] = kMissingGenotype;

    settings.analysisOption = AnalysisOption::TwoTests;
    std::string singleText;
    const double expected = run(single, singleText);
    ASSERT_GT(expected, 0.0);
    double pair = 0.0;
    const std::string pairText = capturedOutput([&] {
        pair = MultiTestStat::computeMulti2DTestStat(data.diagnostic_matrix, data.snp1, snp2,
                                                     data.dim1, 1, true);
    });
    EXPECT_EQ(pair, expected);
    // Dimension 2 writes one label per row.
    std::string rows = singleText;
    const std::size_t labels = rows.find('\n') + 1;
    rows.replace(
        labels, 6,
        std::string{rows[labels], ' ', '\n', rows[labels + 2], ' ', '\n', rows[labels + 4], ' '});
    EXPECT_EQ(pairText, rows);
}

}  // namespace
}  // namespace zovek
