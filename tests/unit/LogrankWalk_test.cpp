// The logrank walk on hand-computed runs: tied events, censored subjects at an event time, and
// subjects of cells that take no part.
#include "stats/LogrankWalk.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zovek {
namespace {

struct WalkCase {
    const char* name;
    std::vector<SurvivalGroupObject> subjects;  // in time order
    double numZ;
    double denZ;
};

/// Ten subjects at one time, three events, four subjects in cell 0 of which `o1` have events.
std::vector<SurvivalGroupObject> tiedRun(int o1) {
    std::vector<SurvivalGroupObject> subjects;
    for (int s = 0; s < 10; ++s) {
        const bool inCell = s < 4;
        const bool event = inCell ? s < o1 : s < 4 + (3 - o1);
        subjects.push_back({1.0, !event, static_cast<std::uint16_t>(inCell ? 0 : 1)});
    }
    return subjects;
}

TEST(LogrankWalk, MatchesHandComputedRuns) {
    // Tied events: F = 4/10, numZ = o1 − 3 × 0.4, denZ = 3 × 0.4 × 0.6 × 7 / 9 = 0.56.
    // Censoring at an event time: cell 0 = {event 1, censored 1, event 2}, cell 1 = {event 1,
    // event 2, censored 3}. Time 1: nt 6, n1 3, d 2, o1 1 gives numZ 0, denZ 2·½·½·4/5 = 0.4;
    // then both subjects of cell 0 at time 1 leave. Time 2: nt 3, n1 1, d 2, o1 1 gives numZ
    // 1 − 2/3, denZ 2·⅓·⅔·1/2 = 2/9. Cells 2 (not compared) and 3 (beyond the table) take no
    // part.
    const std::vector<WalkCase> cases = {
        {"tie o1=0", tiedRun(0), 0.0 - 1.2, 0.56},
        {"tie o1=1", tiedRun(1), 1.0 - 1.2, 0.56},
        {"tie o1=2", tiedRun(2), 2.0 - 1.2, 0.56},
        {"tie o1=3", tiedRun(3), 3.0 - 1.2, 0.56},
        {"censored at event time",
         {{1, false, 0},
          {1, true, 0},
          {1, false, 1},
          {1, false, 2},
          {2, false, 0},
          {2, false, 1},
          {2, false, 3},
          {3, true, 1}},
         1.0 / 3.0,
         0.4 + 2.0 / 9.0},
    };
    const std::vector<std::uint16_t> class_of_cell = {0, 1, kNotCompared};
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LogrankSums> sums;
        walkLogrank(c.subjects, class_of_cell, 2, {0, 1}, sums);
        ASSERT_EQ(sums.size(), 2u);
        EXPECT_NEAR(sums[0].numZ, c.numZ, 1e-15);
        EXPECT_NEAR(sums[0].denZ, c.denZ, 1e-15);
        // With two classes the second is the mirror image of the first.
        EXPECT_NEAR(sums[1].numZ, -c.numZ, 1e-15);
        EXPECT_NEAR(sums[1].denZ, c.denZ, 1e-15);
    }
}

TEST(LogrankWalk, UntestedClassesStayZero) {
    std::vector<LogrankSums> sums;
    walkLogrank(tiedRun(2), {0, 1}, 2, {1}, sums);
    EXPECT_EQ(sums[0].numZ, 0.0);
    EXPECT_EQ(sums[0].denZ, 0.0);
    EXPECT_NEAR(sums[1].numZ, 1.0 - 1.8, 1e-15);
}

}  // namespace
}  // namespace zovek
