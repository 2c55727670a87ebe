// The engine's exp and log against std::exp and std::log, bit for bit: the edge values of
// both (zeros, subnormals, overflow and underflow, infinities, NaN, negative arguments of the
// logarithm) and a sweep over the ranges the logistic fits use.
#include "stats/engine/LibraryMath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zovek {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<double> probes() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  2.0,
                                  709.78,
                                  709.79,
                                  -745.1,
                                  -745.2,
                                  1e-310,
                                  -1e-310,
                                  1e308,
                                  -1e308,
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(),
                                  1.0 - 1e-16,
                                  1.0 + 2e-16};
    // A sweep of magnitudes from 1e-12 to 1e12 of both signs, steps not aligned to any grid.
    for (double x = 1e-12; x < 1e12; x *= 1.0137) {
        values.push_back(x);
        values.push_back(-x);
    }
    return values;
}

TEST(LibraryMath, ExpAndLogHaveTheBitsOfTheStandardFunctions) {
    const LibraryMath& math = libraryMath();
    for (const double x : probes()) {
        EXPECT_TRUE(sameBits(math.exp(x), std::exp(x))) << "exp of " << x;
        EXPECT_TRUE(sameBits(math.log(x), std::log(x))) << "log of " << x;
    }
}

}  // namespace
}  // namespace zovek
