// The permutations within strata: the grouping of the subjects by stratum, and the shuffle that
// runs the Fisher–Yates rule within each stratum in turn, checked against a hand-written
// reference and against the shuffle over all subjects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/InputTables.hpp"
#include "procedures/TraitShuffle.hpp"

namespace zovek {
namespace {

// shuffleSubjects reads the strata from the global tables, so they are reset on both sides of each
// test. Strata left behind would restrict the next test's shuffle or make it throw for another
// number of subjects.
class StrataShuffle : public ::testing::Test {
  protected:
    void SetUp() override { tables = InputTables{}; }
    void TearDown() override { tables = InputTables{}; }
};

/// Subjects 0..6 in strata 7, 3, 7, 9, 3, 7, 7: stratum 7 first, then 3, then 9 alone.
const std::vector<std::uint32_t> kStrata = {7, 3, 7, 9, 3, 7, 7};

std::vector<std::size_t> members(const SubjectStrata& strata, std::size_t s) {
    return {strata.membersBegin(s), strata.membersEnd(s)};
}

TEST_F(StrataShuffle, StrataInOrderOfFirstAppearanceWithMembersInTableOrder) {
    const SubjectStrata strata(kStrata);
    ASSERT_EQ(strata.strataAmount(), 3u);
    EXPECT_EQ(strata.subjectAmount(), 7u);
    EXPECT_EQ(members(strata, 0), (std::vector<std::size_t>{0, 2, 5, 6}));
    EXPECT_EQ(members(strata, 1), (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(members(strata, 2), (std::vector<std::size_t>{3}));
    EXPECT_TRUE(SubjectStrata().empty());
}

TEST_F(StrataShuffle, FisherYatesWithinEachStratumInTurn) {
    // Reference: stratum 7 on places 0, 2, 5, 6, then stratum 3 on places 1, 4, each by
    // "for g = 1 .. k - 1 swap member g with member rand() mod (g + 1)"; stratum 9 draws nothing.
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6};
    // The reference and the shuffle draw from the same rand() state, so the reference runs to its
    // end first and the seed is then set again.
    std::srand(11);
    for (const std::vector<std::size_t>& places :
         {std::vector<std::size_t>{0, 2, 5, 6}, std::vector<std::size_t>{1, 4}}) {
        for (std::size_t g = 1; g < places.size(); ++g) {
            // t can equal g, and that swap with itself still uses up a draw. Four places take
            // three draws and two places take one, four in all.
            const std::size_t t = static_cast<std::size_t>(std::rand()) % (g + 1);
            std::swap(expected[places[t]], expected[places[g]]);
        }
    }
    // This is the fifth draw after the seed. The shuffle must leave the generator at the same
    // point, so a draw spent on the lone subject of stratum 9 would show up below.
    const int nextDraw = std::rand();

    tables.strata = SubjectStrata(kStrata);
    std::vector<int> trait = {0, 1, 2, 3, 4, 5, 6};
    seedPermutations(11);
    shuffleSubjects(trait);
    EXPECT_EQ(trait, expected);
    EXPECT_EQ(std::rand(), nextDraw) << "the shuffle made another number of draws";
}

TEST_F(StrataShuffle, SubjectsNeverLeaveTheirStratumAndALoneSubjectNeverMoves) {
    tables.strata = SubjectStrata(kStrata);
    std::vector<SurvivalObject> survival;
    MultiTraitMatrix multi(2);
    // Time and first trait value hold the subject's starting index, which tells later where a
    // record came from. Censoring and the second value follow from that index, so a record whose
    // fields were torn apart is noticed.
    for (int s = 0; s < 7; ++s) {
        survival.push_back({static_cast<double>(s), s % 2 == 0});
        multi.appendRow({static_cast<double>(s), 100.0 + s});
    }
    seedPermutations(5);
    bool moved = false;
    for (int p = 0; p < 200; ++p) {
        // The shuffles build on one another without a reset, and the two tables use separate
        // draws, so their orders need not agree.
        shuffleSubjects(survival);
        shuffleSubjects(multi);
        for (std::size_t s = 0; s < 7; ++s) {
            const auto from = static_cast<std::size_t>(survival[s].time);
            EXPECT_EQ(kStrata[from], kStrata[s]) << "permutation " << p << ", place " << s;
            EXPECT_EQ(survival[s].censoring, from % 2 == 0);
            const auto rowFrom = static_cast<std::size_t>(multi.value(s, 0));
            EXPECT_EQ(kStrata[rowFrom], kStrata[s]);
            EXPECT_EQ(multi.value(s, 1), 100.0 + static_cast<double>(rowFrom));
            // Without this flag a shuffle that does nothing would pass every check above.
            moved = moved || from != s;
        }
        EXPECT_EQ(survival[3].time, 3.0) << "the subject alone in its stratum moved";
    }
    EXPECT_TRUE(moved);
}

TEST_F(StrataShuffle, OneStratumOfEverySubjectIsTheShuffleOverAllSubjects) {
    std::vector<std::uint16_t> all(50);
    for (std::size_t s = 0; s < all.size(); ++s) all[s] = static_cast<std::uint16_t>(s);
    std::vector<std::uint16_t> within = all;
    seedPermutations(3);
    // The strata are still empty here, so this shuffles over all 50 subjects; they may be set only
    // afterwards.
    for (int p = 0; p < 5; ++p) shuffleSubjects(all);
    const int nextDraw = std::rand();

    tables.strata = SubjectStrata(std::vector<std::uint32_t>(within.size(), 4));
    seedPermutations(3);
    for (int p = 0; p < 5; ++p) shuffleSubjects(within);
    EXPECT_EQ(within, all);
    EXPECT_EQ(std::rand(), nextDraw);
}

TEST_F(StrataShuffle, StrataOfOtherSubjectsAreAProgrammingError) {
    tables.strata = SubjectStrata(kStrata);
    // Stratum 7 includes place 6, which is past the end of a trait of six values.
    std::vector<double> trait(6, 0.0);
    EXPECT_THROW(shuffleSubjects(trait), std::logic_error);
}

}  // namespace
}  // namespace zovek
