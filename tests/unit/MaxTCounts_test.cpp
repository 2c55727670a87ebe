// The maxT permutation counts: the in-place shuffle, the step-down maxima, and the counts
// checked against a direct computation of every permutation's maxima.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "MaxTFixture.hpp"
#include "procedures/MaxT.hpp"
#include "procedures/MaxTCounts.hpp"
#include "procedures/TraitShuffle.hpp"
#include "stats/BinaryTestStat.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;

// Checks the maxT counts from their parts up to the whole procedure. The step-down fold and the
// subject shuffle are tested alone first, then the counts are compared with a slow recomputation
// that repeats the same shuffles and takes each rank's maximum over all pairs directly. Both sides
// must draw the same random numbers in the same order, so seeds and the starting order of the
// trait matter throughout. Computing the counts shuffles the trait in the shared tables and leaves
// it shuffled.
TEST(MaxTStepDown, MaximaAccumulateFromTheBottom) {
    // Ranks 0..2 permuted to 5, 9, 1 and the best candidate not kept at 4: rank 2 takes 4,
    // rank 1 keeps 9, rank 0 takes 9 from below.
    std::vector<double> values = {5.0, 9.0, 1.0};
    foldStepDownMaxima(values, 4.0);
    EXPECT_EQ(values, (std::vector<double>{9.0, 9.0, 4.0}));

    std::vector<double> single = {2.0};
    foldStepDownMaxima(single, 1.0);
    EXPECT_EQ(single, std::vector<double>{2.0});
}

TEST(TraitShuffle, SwapsWithRandModuloAndMovesWholeSubjects) {
    // Reference: for g = 1 .. N-1, t = rand() % (g + 1), swap t and g.
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6};
    std::srand(42);
    // Seven subjects take six draws, one for each g from 1 to 6; an extra or missing draw would
    // shift all later swaps.
    for (std::size_t g = 1; g < expected.size(); ++g) {
        std::swap(expected[static_cast<std::size_t>(std::rand()) % (g + 1)], expected[g]);
    }

    std::vector<SurvivalObject> survival;
    MultiTraitMatrix multi(2);
    for (int s = 0; s < 7; ++s) {
        // The time holds the subject's original index and the other fields follow from it, so a
        // shuffle that moved one field without the rest would show below.
        survival.push_back({static_cast<double>(s), s % 2 == 0});
        multi.appendRow({static_cast<double>(s), 100.0 + s});
    }
    seedPermutations(42);
    shuffleSubjects(survival);
    // Seeded again so that the second container sees the same draws and can be compared with the
    // same expected order.
    seedPermutations(42);
    shuffleSubjects(multi);
    for (std::size_t s = 0; s < 7; ++s) {
        EXPECT_EQ(survival[s].time, expected[s]);
        EXPECT_EQ(survival[s].censoring, expected[s] % 2 == 0);
        EXPECT_EQ(multi.value(s, 0), expected[s]);
        EXPECT_EQ(multi.value(s, 1), 100.0 + expected[s]);
    }

    // With one subject the swap loop has no round, so the value stays in place.
    std::vector<std::uint16_t> one = {7};
    shuffleSubjects(one);
    EXPECT_EQ(one, std::vector<std::uint16_t>{7});
}

class MaxTCounts : public ProcedureTest {
protected:
    // Only the trait order varies between permutations. Genotypes and dimensions stay fixed, and
    // the affected and unaffected totals remain valid because a shuffle only reorders the trait.
    double pairStatistic(const std::vector<std::uint16_t>& trait, std::uint64_t i,
                         std::uint64_t j) const {
        const auto& t = tables;
        return BinaryTestStat::computeBinary2DTestStat(trait, t.snp_matrix[i], t.snp_matrix[j],
                                                       t.dimension_vect[i], t.dimension_vect[j],
                                                       t.affected_amount, t.unaffected_amount,
                                                       false);
    }
};

TEST_F(MaxTCounts, MatchTheMaximaOfEveryPermutation) {
    makeBinaryData(100, 6, 21);
    useHloSettings(DataTypeOption::Binary, 2);
    settings.resultSizeParam = 4;
    settings.permutationParam = 30;
    settings.randomParam = 9;
    settings.expertHashTableParam = 3;  // several kept pairs share buckets
    // Copied before the counts are computed, because that call permutes the trait in place and the
    // recomputation must start from the same order.
    const std::vector<std::uint16_t> original = tables.binary_diagnostic_vect;
    const std::vector<TestStat2DObject> top_vect = MaxT::compute2DTopVect();
    const std::vector<std::uint16_t> p_vect = MaxT::compute2DPVect(top_vect);

    // Second computation: per permutation, every pair's statistic; rank x counts when the
    // largest of 0, the kept ranks x..R-1 and all pairs not kept reaches its statistic.
    std::vector<std::uint16_t> trait = original;
    std::vector<std::uint16_t> expected(top_vect.size(), 0);
    // Must equal randomParam above, or the two computations would see different permutations.
    std::srand(9);
    for (int p = 0; p < 30; ++p) {
        // The trait is not reset between permutations: each shuffle starts from the order the last
        // one left.
        for (std::size_t g = 1; g < trait.size(); ++g) {
            std::swap(trait[static_cast<std::size_t>(std::rand()) % (g + 1)], trait[g]);
        }
        for (std::size_t x = 0; x < top_vect.size(); ++x) {
            // Starting at 0 puts a floor under the maximum, so a kept statistic of 0 would be
            // reached by every permutation.
            double maximum = 0.0;
            for (std::uint64_t i = 0; i < 6; ++i) {
                for (std::uint64_t j = i + 1; j < 6; ++j) {
                    const auto rank = std::find_if(top_vect.begin(), top_vect.end(),
                                                   [&](const auto& r) { return r.i == i && r.j == j; });
                    // A pair that was not kept has no rank and so competes at every x. For x = 2,
                    // the pairs of ranks 0 and 1 are left out and the other 13 of the 15 pairs
                    // compete.
                    const bool above = rank != top_vect.end() &&
                                       static_cast<std::size_t>(rank - top_vect.begin()) < x;
                    if (!above) maximum = std::max(maximum, pairStatistic(trait, i, j));
                }
            }
            // A maximum equal to the observed statistic counts too.
            if (maximum >= top_vect[x].testStatValue) ++expected[x];
        }
    }
    EXPECT_EQ(p_vect, expected);
    EXPECT_EQ(tables.binary_diagnostic_vect, trait) << "left in the last permuted order";
}

TEST_F(MaxTCounts, SameSeedSameCountsAndNoPermutationNoCount) {
    makeBinaryData(80, 5, 4);
    useHloSettings(DataTypeOption::Binary, 1);
    settings.resultSizeParam = 3;
    settings.permutationParam = 20;
    settings.randomParam = 77;
    const std::vector<std::uint16_t> original = tables.binary_diagnostic_vect;
    const std::vector<TestStat1DObject> top_vect = MaxT::compute1DTopVect();
    const std::vector<std::uint16_t> first = MaxT::compute1DPVect(top_vect);
    // Without this the second run would start from the order the first one left, and the same seed
    // would lead to other permutations.
    tables.binary_diagnostic_vect = original;
    EXPECT_EQ(MaxT::compute1DPVect(top_vect), first);

    settings.permutationParam = 0;
    // Without permutations each of the three kept markers still gets an entry, and it is 0.
    EXPECT_EQ(MaxT::compute1DPVect(top_vect), std::vector<std::uint16_t>(3, 0));
    EXPECT_TRUE(MaxT::compute1DPVect({}).empty());
}

}  // namespace
}  // namespace zovek
