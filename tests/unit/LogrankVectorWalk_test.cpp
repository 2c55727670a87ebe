// The vector logrank walks against `walkLogrank`: every instruction-set version gives the same
// sums bit for bit on random time-ordered subjects with tied times, censoring, cells that take
// no part and cells beyond the class table, for every number of classes up to and past the
// vector width.
#include "stats/LogrankVectorWalk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace zovek {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LogrankVectorWalk, SameSumsAsTheWalk) {
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (LaneInstructionSet set : supportedLaneInstructionSets()) {
        SCOPED_TRACE(laneInstructionSetName(set));
        const LogrankWalker walker = vectorLogrankWalker(set);
        for (int round = 0; round < 300; ++round) {
            const std::uint16_t classes =
                static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, 20)(generator));
            const std::size_t cells = classes + 2;
            // Mostly distinct times, or few distinct times and long runs of ties.
            const double distinct = uniform(generator) < 0.5 ? 1000.0 : 4.0;
            std::vector<SurvivalGroupObject> subjects(
                std::uniform_int_distribution<std::size_t>(0, 150)(generator));
            for (SurvivalGroupObject& s : subjects) {
                s.time = std::floor(distinct * uniform(generator));
                s.censoring = uniform(generator) < 0.3;
                // One cell past the class table now and then.
                s.group = static_cast<std::uint16_t>(
                    std::uniform_int_distribution<std::size_t>(0, cells)(generator));
            }
            std::sort(subjects.begin(), subjects.end(),
                      [](const auto& a, const auto& b) { return a.time < b.time; });
            std::vector<std::uint16_t> class_of_cell(cells);
            std::vector<std::uint16_t> tested;
            for (std::size_t c = 0; c < cells; ++c) {
                class_of_cell[c] = c < classes ? static_cast<std::uint16_t>(c) : kNotCompared;
            }
            std::shuffle(class_of_cell.begin(), class_of_cell.end(), generator);
            for (std::uint16_t k = 0; k < classes; ++k) {
                if (uniform(generator) < 0.7) tested.push_back(k);
            }

            std::vector<LogrankSums> expected;
            std::vector<LogrankSums> sums = {{1.0, 2.0}};  // results replace what was there
            walkLogrank(subjects, class_of_cell, classes, tested, expected);
            walker(subjects, class_of_cell, classes, tested, sums);
            ASSERT_EQ(sums.size(), expected.size());
            for (std::size_t k = 0; k < sums.size(); ++k) {
                EXPECT_TRUE(sameBits(sums[k].numZ, expected[k].numZ)) << round << ' ' << k;
                EXPECT_TRUE(sameBits(sums[k].denZ, expected[k].denZ)) << round << ' ' << k;
            }
        }
    }
}

}  // namespace
}  // namespace zovek
