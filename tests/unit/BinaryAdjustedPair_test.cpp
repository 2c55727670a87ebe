// The main-effect adjusted pair statistic against score tests computed from a logistic fit by
// Newton-Raphson with an explicitly inverted information matrix.
#include "stats/BinaryAdjustedPair.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BinaryTestCells.hpp"
#include "app/RunSettings.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/CriticalValues.hpp"

namespace zovek {
namespace {

using Matrix = std::vector<std::vector<double>>;

Matrix inverse(Matrix a) {  // Gauss-Jordan with partial pivoting
    const std::size_t n = a.size();
    Matrix inv(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1.0;
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        }
        std::swap(a[col], a[pivot]);
        std::swap(inv[col], inv[pivot]);
        const double d = a[col][col];
        for (std::size_t k = 0; k < n; ++k) a[col][k] /= d, inv[col][k] /= d;
        for (std::size_t r = 0; r < n; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            for (std::size_t k = 0; k < n; ++k)
                a[r][k] -= f * a[col][k], inv[r][k] -= f * inv[col][k];
        }
    }
    return inv;
}

// Non-empty cells of a table with their retained row and column positions.
struct ReferenceCell {
    double u, f;
    int row, col;
    std::size_t label;  // position of the cell in the retained table
};

// Labels and group tests of the adjusted statistic by the textbook score test: fit the
// main-effect model by Newton-Raphson, then for an indicator e of cells
// U = Σ e (f − n μ), I = eᵀWe − (XᵀWe)ᵀ (XᵀWX)⁻¹ (XᵀWe), test = U² / I.
struct Reference {
    std::string labels;
    double test_H = 0.0, test_L = 0.0;
};

Reference referenceAdjusted(std::uint16_t rows, std::uint16_t cols, const BinaryTestCounts& counts,
                            bool adjustSnp1, bool adjustSnp2, bool additive, double critical,
                            int minGroupSize) {
    std::vector<int> rowPos(rows, -1), colPos(cols, -1);
    int keptRows = 0, keptCols = 0;
    for (int r = 0; r < rows; ++r) {
        double total = 0;
        for (int c = 0; c < cols; ++c)
            total += counts[r * cols + c].first + counts[r * cols + c].second;
        if (total > 0) rowPos[r] = keptRows++;
    }
    for (int c = 0; c < cols; ++c) {
        double total = 0;
        for (int r = 0; r < rows; ++r)
            total += counts[r * cols + c].first + counts[r * cols + c].second;
        if (total > 0) colPos[c] = keptCols++;
    }
    std::vector<ReferenceCell> cells;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const auto& k = counts[r * cols + c];
            if (k.first + k.second > 0) {
                cells.push_back({double(k.first), double(k.second), rowPos[r], colPos[c],
                                 std::size_t(rowPos[r] * keptCols + colPos[c])});
            }
        }
    }
    Matrix X;
    for (const ReferenceCell& cell : cells) {
        std::vector<double> x = {1.0};
        if (additive) {
            if (adjustSnp1) x.push_back(cell.row);
            if (adjustSnp2) x.push_back(cell.col);
        } else {
            if (adjustSnp1)
                for (int r = 1; r < keptRows; ++r) x.push_back(cell.row == r);
            if (adjustSnp2)
                for (int c = 1; c < keptCols; ++c) x.push_back(cell.col == c);
        }
        X.push_back(x);
    }
    const std::size_t P = X[0].size(), K = cells.size();
    std::vector<double> beta(P, 0.0), mu(K), w(K);
    Matrix infoInverse;
    for (int step = 0; step < 100; ++step) {
        std::vector<double> gradient(P, 0.0);
        Matrix info(P, std::vector<double>(P, 0.0));
        for (std::size_t s = 0; s < K; ++s) {
            double eta = 0.0;
            for (std::size_t t = 0; t < P; ++t) eta += X[s][t] * beta[t];
            mu[s] = 1.0 / (1.0 + std::exp(-eta));
            const double n = cells[s].u + cells[s].f;
            w[s] = n * mu[s] * (1.0 - mu[s]);
            for (std::size_t t = 0; t < P; ++t) {
                gradient[t] += X[s][t] * (cells[s].f - n * mu[s]);
                for (std::size_t v = 0; v < P; ++v) info[t][v] += X[s][t] * w[s] * X[s][v];
            }
        }
        infoInverse = inverse(info);
        for (std::size_t t = 0; t < P; ++t) {
            for (std::size_t v = 0; v < P; ++v) beta[t] += infoInverse[t][v] * gradient[v];
        }
    }
    auto scoreTest = [&](const std::vector<double>& e, double& score) {
        score = 0.0;
        double eWe = 0.0;
        std::vector<double> xWe(P, 0.0);
        for (std::size_t s = 0; s < K; ++s) {
            score += e[s] * (cells[s].f - (cells[s].u + cells[s].f) * mu[s]);
            eWe += e[s] * w[s] * e[s];
            for (std::size_t t = 0; t < P; ++t) xWe[t] += X[s][t] * w[s] * e[s];
        }
        double explained = 0.0;
        for (std::size_t t = 0; t < P; ++t) {
            for (std::size_t v = 0; v < P; ++v) explained += xWe[t] * infoInverse[t][v] * xWe[v];
        }
        return eWe - explained;
    };
    Reference ref;
    ref.labels.assign(std::size_t(keptRows * keptCols), 'O');
    std::vector<double> indicatorH(K, 0.0), indicatorL(K, 0.0);
    for (std::size_t l = 0; l < K; ++l) {
        if (cells[l].u + cells[l].f < minGroupSize) continue;
        std::vector<double> e(K, 0.0);
        e[l] = 1.0;
        double score = 0.0;
        const double info = scoreTest(e, score);
        // A cell the main effects explain has information zero up to rounding.
        if (info <= 1e-9 * (cells[l].u + cells[l].f) || score * score / info < critical) continue;
        ref.labels[cells[l].label] = score > 0 ? 'H' : 'L';
        (score > 0 ? indicatorH : indicatorL)[l] = 1.0;
    }
    auto groupTest = [&](const std::vector<double>& indicator) {
        double score = 0.0;
        const double info = scoreTest(indicator, score);
        return score * score / info;
    };
    if (ref.labels.find('H') != std::string::npos) ref.test_H = groupTest(indicatorH);
    if (ref.labels.find('L') != std::string::npos) ref.test_L = groupTest(indicatorL);
    return ref;
}

TEST(BinaryAdjustedPair, MatchesTheTextbookScoreTests) {
    struct Case {
        const char* what;
        std::uint16_t rows, cols;
        BinaryTestCounts counts;
        bool adjustSnp1, adjustSnp2, additive;
        std::size_t modelColumns;
    };
    const BinaryTestCounts interaction = {{40, 10}, {30, 20}, {5, 19}, {22, 25}, {18, 30},
                                          {29, 4},  {13, 8},  {6, 22}, {11, 11}};
    const std::vector<Case> cases = {
        {"co-dominant, both markers", 3, 3, interaction, true, true, false, 5},
        {"co-dominant, first marker", 3, 3, interaction, true, false, false, 3},
        {"co-dominant, second marker", 3, 3, interaction, false, true, false, 3},
        {"additive, both markers", 3, 3, interaction, true, true, true, 3},
        {"additive, first marker", 3, 3, interaction, true, false, true, 2},
        {"additive, both markers of two genotypes",
         2,
         2,
         {{40, 10}, {10, 40}, {10, 40}, {40, 10}},
         true,
         true,
         true,
         3},
        {"empty row and cell",
         3,
         3,
         {{40, 10}, {0, 0}, {5, 19}, {0, 0}, {0, 0}, {0, 0}, {13, 8}, {6, 22}, {11, 11}},
         true,
         true,
         false,
         4},
        {"4 x 4, larger than the inline storage",
         4,
         4,
         {{40, 10},
          {30, 20},
          {5, 19},
          {12, 14},
          {22, 25},
          {18, 30},
          {29, 4},
          {7, 7},
          {13, 8},
          {6, 22},
          {11, 11},
          {20, 5},
          {8, 8},
          {9, 3},
          {2, 16},
          {15, 15}},
         true,
         true,
         false,
         7},
    };
    const double critical = 2.705543454095404;
    for (const Case& c : cases) {
        const BinaryAdjustedPair result = analyseAdjustedPair(
            makeTestCells(c.rows, c.cols, c.counts), c.adjustSnp1, c.adjustSnp2,
            c.additive ? AdjustOption::Additive : AdjustOption::CoDominant, 10, critical);
        const Reference ref = referenceAdjusted(c.rows, c.cols, c.counts, c.adjustSnp1,
                                                c.adjustSnp2, c.additive, critical, 10);
        EXPECT_EQ(result.modelColumns, c.modelColumns) << c.what;
        EXPECT_EQ(std::string(result.hlo_matrix.begin(), result.hlo_matrix.end()), ref.labels)
            << c.what;
        // The statistic weighs the cells with the weights of the last pass of its fit, taken
        // before that pass's update: they lag the converged values by about 1e-5 relative.
        EXPECT_NEAR(result.test_H, ref.test_H, 1e-4 * ref.test_H) << c.what;
        EXPECT_NEAR(result.test_L, ref.test_L, 1e-4 * ref.test_L) << c.what;
        EXPECT_EQ(result.statistic, result.test_H > result.test_L ? result.test_H : result.test_L);
    }
}

TEST(BinaryAdjustedPair, LabelRules) {
    struct Case {
        const char* what;
        std::uint16_t rows, cols;
        BinaryTestCounts counts;
        bool adjustSnp1, adjustSnp2;
        std::uint16_t minGroupSize;
        const char* labels;
    };
    // Row 2 holds a single, strongly affected cell.
    const BinaryTestCounts lonelyCell = {{40, 10}, {30, 20}, {25, 25}, {22, 25}, {18, 30},
                                         {20, 20}, {2, 60},  {0, 0},   {0, 0}};
    // Cell (0, 2) holds 9 affected subjects only.
    const BinaryTestCounts smallCell = {{30, 20}, {25, 25}, {0, 9},   {30, 20}, {25, 25},
                                        {20, 20}, {30, 20}, {25, 25}, {20, 20}};
    const std::vector<Case> cases = {
        {"single cell of a row explained by the row effect", 3, 3, lonelyCell, true, true, 10,
         "LOHHOLOOO"},
        {"the same cell beyond the second marker alone", 3, 3, lonelyCell, false, true, 10,
         "LLOOHOHOO"},
        {"cell of 9 below the minimum size", 3, 3, smallCell, true, true, 10, "OOOOOOOOO"},
        {"cell of 9 at the minimum size", 3, 3, smallCell, true, true, 9, "OOHOOOOOO"},
        // Odds 1, 2, 1/2, 1: the main effects predict every cell.
        {"table without interaction",
         2,
         2,
         {{40, 40}, {20, 40}, {40, 20}, {40, 40}},
         true,
         true,
         10,
         "OOOO"},
    };
    for (const Case& c : cases) {
        const BinaryAdjustedPair result =
            analyseAdjustedPair(makeTestCells(c.rows, c.cols, c.counts), c.adjustSnp1, c.adjustSnp2,
                                AdjustOption::CoDominant, c.minGroupSize, 2.70554);
        EXPECT_EQ(std::string(result.hlo_matrix.begin(), result.hlo_matrix.end()), c.labels)
            << c.what;
    }
}

TEST(BinaryAdjustedPair, EqualGroupTestsAndUndefinedFits) {
    // Row 0 deviates symmetrically around its proportion 1/2, row 1 not at all: the H and L
    // cells give the same test, 10² / 5 = 20 (ortho ±1/2, weights 10, residuals ∓1).
    const BinaryAdjustedPair tie =
        analyseAdjustedPair(makeTestCells(2, 2, {{30, 10}, {10, 30}, {20, 20}, {20, 20}}), true,
                            false, AdjustOption::CoDominant, 10, 2.70554);
    EXPECT_EQ(std::string(tie.hlo_matrix.begin(), tie.hlo_matrix.end()), "LHOO");
    EXPECT_NEAR(tie.test_H, 20.0, 1e-9);
    EXPECT_NEAR(tie.test_L, 20.0, 1e-9);
    EXPECT_EQ(tie.statistic, tie.test_H > tie.test_L ? tie.test_H : tie.test_L);

    struct Case {
        const char* what;
        BinaryTestCounts counts;
        AdjustOption adjust;
    };
    const std::vector<Case> undefined = {
        {"one status only", {{30, 0}, {10, 0}, {20, 0}, {20, 0}}, AdjustOption::CoDominant},
        {"adjusted marker with one genotype, additive",
         {{30, 10}, {10, 30}, {0, 0}, {0, 0}},
         AdjustOption::Additive},
        {"adjusted marker with one genotype, co-dominant",
         {{30, 10}, {10, 30}, {0, 0}, {0, 0}},
         AdjustOption::CoDominant},
        {"completely separated", {{100, 0}, {100, 0}, {5, 5}, {3, 7}}, AdjustOption::CoDominant},
    };
    for (const Case& c : undefined) {
        EXPECT_EQ(
            analyseAdjustedPair(makeTestCells(2, 2, c.counts), true, false, c.adjust, 10, 2.70554)
                .statistic,
            0.0)
            << c.what;
    }
}

TEST(BinaryAdjustedPair, EntryPointCountsSubjectsAndReadsTheSettings) {
    settings = RunSettings{};
    settings.adjustOption = AdjustOption::CoDominant;
    settings.pvalParam = 0.1;
    const BinaryTestCounts counts = {{30, 10}, {10, 30}, {20, 20}, {20, 20}};
    std::vector<std::uint16_t> status;
    GenotypeColumn snp1, snp2;
    for (std::size_t cell = 0; cell < counts.size(); ++cell) {
        for (std::uint64_t k = 0; k < counts[cell].first + counts[cell].second; ++k) {
            status.push_back(k < counts[cell].first ? 0 : 1);
            snp1.push_back(GenotypeCode(cell / 2));
            snp2.push_back(GenotypeCode(cell % 2));
        }
    }
    status.push_back(1);  // missing at the second marker: not in this pair
    snp1.push_back(0);
    snp2.push_back(kMissingGenotype);
    const double expected =
        analyseAdjustedPair(makeTestCells(2, 2, counts), true, false, AdjustOption::CoDominant, 10,
                            chiSquare1DfCriticalValue(0.1))
            .statistic;
    EXPECT_EQ(
        BinaryTestStat::computeBinary2DAdjust(status, snp1, snp2, 2, 2, true, false, 91, 80, false),
        expected);
    settings = RunSettings{};
}

}  // namespace
}  // namespace zovek
