// The small matrix: bounded access and the Crout inverse without row exchanges, which fails on
// an exactly zero pivot even where the matrix itself is invertible.
#include "stats/matrix.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zovek {
namespace {

using Rows = std::vector<std::vector<double>>;

// Tests a small square matrix whose storage may be larger than the size in use. One helper fills a
// matrix through the checked setter and the other reads entries back through the checked getter,
// so the inversion test also checks each access it makes. An inverse is judged by its product with
// the original rows, and once more by a few known entries.
matrix<double> filled(const Rows& rows, int maxsize) {
    const int n = static_cast<int>(rows.size());
    matrix<double> m(maxsize, n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) EXPECT_TRUE(m.setvalue(r, c, rows[r][c]));
    }
    return m;
}

double entry(const matrix<double>& m, int r, int c) {
    double value = 0.0;
    bool success = false;
    m.getvalue(r, c, value, success);
    EXPECT_TRUE(success);
    return value;
}

TEST(Matrix, InvertsThroughCroutOrFailsOnAZeroPivot) {
    struct Case {
        const char* name;
        Rows a;
        int maxsize;
        bool invertible;
    };
    // The first case has pivots 1, 1 and 0 − 5 × 3 + 4 × 4 = 1, so it needs no row exchange. In
    // the 2x2 case the last pivot is 4 − 2 × 2 = 0.
    const std::vector<Case> cases = {
        // Inverse [[-24, 18, 5], [20, -15, -4], [-5, 4, 1]].
        {"integer 3x3", {{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}, 3, true},
        {"covariance 4x4 in larger storage",
         {{4.1, 0.3, -1.2, 0.5},
          {0.3, 2.2, 0.7, -0.4},
          {-1.2, 0.7, 3.3, 0.9},
          {0.5, -0.4, 0.9, 1.7}},
         6,
         true},
        {"zero leading pivot", {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, 3, false},
        // Invertible (determinant −1), but the second pivot 1 − 1 × 1 is exactly 0.
        {"zero middle pivot", {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, 3, false},
        {"singular, zero last pivot", {{1, 2}, {2, 4}}, 2, false},
        {"1x1 is refused", {{2}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix<double> m = filled(c.a, c.maxsize);
        // The inverse replaces the contents of m, so the product below takes its left factor from
        // c.a.
        ASSERT_EQ(m.invert(), c.invertible);
        if (!c.invertible) continue;
        const int n = static_cast<int>(c.a.size());
        for (int r = 0; r < n; ++r) {
            for (int col = 0; col < n; ++col) {
                double product = 0.0;
                for (int k = 0; k < n; ++k) product += c.a[r][k] * entry(m, k, col);
                EXPECT_NEAR(product, r == col ? 1.0 : 0.0, 1e-13);
            }
        }
    }
    // Needs the integer matrix to stay first in the table, since the entries below belong to its
    // inverse.
    matrix<double> integer = filled(cases[0].a, 3);
    ASSERT_TRUE(integer.invert());
    EXPECT_NEAR(entry(integer, 0, 0), -24.0, 1e-12);
    EXPECT_NEAR(entry(integer, 1, 2), -4.0, 1e-12);
    EXPECT_NEAR(entry(integer, 2, 1), 4.0, 1e-12);
}

TEST(Matrix, AccessOutsideTheActualSizeIsRefused) {
    // Storage for 4 but a size of 2: index 2 fits the storage and is still refused.
    matrix<double> m(4, 2);
    EXPECT_TRUE(m.setvalue(1, 1, 3.5));
    EXPECT_FALSE(m.setvalue(2, 0, 1.0));
    EXPECT_FALSE(m.setvalue(0, -1, 1.0));
    // A refused read must set success to false and leave value at −7, so both start out different
    // from what a successful read would give.
    double value = -7.0;
    bool success = true;
    m.getvalue(0, 2, value, success);
    EXPECT_FALSE(success);
    EXPECT_EQ(value, -7.0);
    m.getvalue(1, 1, value, success);
    EXPECT_TRUE(success);
    EXPECT_EQ(value, 3.5);
}

}  // namespace
}  // namespace zovek
