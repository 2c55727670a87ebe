// The statistics read a column packed (two bits a code) or wide (16 bits a code) through the
// same view: every data type gives the very same bits for both, with a wide column of codes
// above 2 beside a packed one too, and with the cells the details file reads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ModeSettings.hpp"
#include "app/GenotypeMatrix.hpp"
#include "app/RunSettings.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/GroupObject.hpp"
#include "stats/MultiTestStat.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace zovek {
namespace {

// Returns the stored bits as an integer. Comparing doubles directly would take 0.0 and -0.0 as
// equal and a NaN as different from itself; comparing the words does neither.
std::uint64_t bits(double value) {
    std::uint64_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

class ColumnRepresentation : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = RunSettings{};
        hloMode(settings, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
        settings.minGroupSizeParam = 3;
        std::mt19937 generator(17);
        for (std::size_t m = 0; m < 2; ++m) {
            GenotypeColumn codes(kSubjects);
            for (GenotypeCode& code : codes) {
                // One draw in ten is a missing genotype. The draws 1 to 9 give each of the codes
                // 0, 1 and 2 three times, so 5 becomes code 2 and 9 becomes code 0.
                const unsigned draw = generator() % 10;
                code = draw == 0 ? kMissingGenotype : static_cast<GenotypeCode>(draw % 3);
            }
            wide_.push_back(codes);
        }
        wider_ = wide_[1];
        // Every fifth subject gets code 3, also where the genotype was missing. That makes 41 of
        // the 203 subjects, enough to fill the cells of a fourth code.
        for (std::size_t s = 0; s < kSubjects; s += 5) wider_[s] = 3;
        packed_ = wide_;
        // Without this check a matrix that kept its columns wide would let every test compare wide
        // with wide and pass for nothing.
        ASSERT_TRUE(packed_[0].isPacked() && packed_[1].isPacked());
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (std::size_t s = 0; s < kSubjects; ++s) {
            // A missing code is negative, so it is raised to 0 and adds no risk. The risk runs
            // from 0 to 4 and the chance of trait value 1 from 0.2 to 0.8: codes 2 and 1 give risk
            // 3 and 0.65.
            const int risk = std::max<int>(wide_[0][s], 0) + std::max<int>(wide_[1][s], 0);
            binary_.push_back(uniform(generator) < 0.2 + 0.15 * risk ? 1 : 0);
            affected_ += binary_.back() == 1;
            continuous_.push_back(risk + uniform(generator));
            // The traits all depend on the risk, so that the statistics have a contrast to find.
            // Here the first value is divided by 1 + risk: it stays below 10 at risk 0 and below 2
            // at risk 4.
            survival_.push_back({uniform(generator) * 10 / (1 + risk), generator() % 4 == 0});
            multi_.appendRow({continuous_.back(), uniform(generator)});
        }
    }

    /// `statistic(first, second)` for packed and for wide columns, and with the wider column.
    template <class Statistic>
    void expectSameBits(const char* name, Statistic statistic) {
        // Counted once for each statistic, from the wide columns alone. Results that are all zero
        // would agree whatever the columns hold.
        if (statistic(wide_[0], wide_[1]) != 0.0) ++nonzero_;
        EXPECT_EQ(bits(statistic(packed_[0], packed_[1])), bits(statistic(wide_[0], wide_[1])))
            << name;
        // The first column changes its form here while the second stays wide, so a packed column
        // is read beside one that has codes up to 3.
        EXPECT_EQ(bits(statistic(packed_[0], GenotypeColumnView(wider_))),
                  bits(statistic(wide_[0], wider_)))
            << name;
    }

    // 203 is 50 times 4 plus 3, and 3 times 64 plus 11, so both the last byte of a packed column
    // and the last word of 64 subjects are only partly filled.
    static constexpr std::size_t kSubjects = 203;  // not a multiple of 4 or 64
    std::vector<GenotypeColumn> wide_;
    GenotypeColumn wider_;  ///< codes up to 3
    GenotypeMatrix packed_;
    std::vector<std::uint16_t> binary_;
    std::uint64_t affected_ = 0;
    std::vector<double> continuous_;
    std::vector<SurvivalObject> survival_;
    MultiTraitMatrix multi_{2};
    int nonzero_ = 0;  ///< statistics that found a contrast, so that the comparison shows
};

TEST_F(ColumnRepresentation, EveryDataTypeGivesTheSameBits) {
    const std::uint64_t unaffected = kSubjects - affected_;
    using View = GenotypeColumnView;
    expectSameBits("binary pair", [&](View a, View b) {
        // The second dimension is 3 for a packed column and 4 for a wide one. In the first
        // comparison the wide column has no code 3, so an additional empty row of cells must leave
        // the bits unchanged as well.
        return BinaryTestStat::computeBinary2DTestStat(binary_, a, b, 3, b.isPacked() ? 3 : 4,
                                                       affected_, unaffected, false);
    });
    expectSameBits("binary marker", [&](View a, View) {
        return BinaryTestStat::computeBinary1DTestStat(binary_, a, 3, affected_, unaffected, false);
    });
    expectSameBits("continuous pair", [&](View a, View b) {
        // Dimension 4 is passed for the packed column too, although its codes end at 2; the cells
        // of code 3 are then empty in both forms.
        return ContinuousTestStat::computeContinuous2DTestStat(continuous_, a, b, 3, 4, false);
    });
    expectSameBits("continuous marker", [&](View a, View) {
        return ContinuousTestStat::computeContinuous1DTestStat(continuous_, a, 3, false);
    });
    expectSameBits("survival pair", [&](View a, View b) {
        return SurvivalTestStat::computeSurvival2DTestStat(survival_, a, b, 3, 4, false);
    });
    expectSameBits("multi-trait pair", [&](View a, View b) {
        return MultiTestStat::computeMulti2DTestStat(multi_, a, b, 3, 4, false);
    });
    expectSameBits("multi-trait marker", [&](View a, View) {
        return MultiTestStat::computeMulti1DTestStat(multi_, a, 3, false);
    });
    // Seven statistics were compared, and at least five must have been nonzero for the equal bits
    // to mean something.
    EXPECT_GE(nonzero_, 5);
}

TEST_F(ColumnRepresentation, CellsAndLabelsAreTheSame) {
    const BinaryCellCounts packed =
        countBinaryCells(binary_, packed_[0], packed_[1], 3, 3, affected_, kSubjects - affected_);
    const BinaryCellCounts wide =
        countBinaryCells(binary_, wide_[0], wide_[1], 3, 3, affected_, kSubjects - affected_);
    // Two markers with three codes each form 3 times 3 cells.
    for (std::size_t c = 0; c < 9; ++c) {
        EXPECT_EQ(packed.affected_subjects[c], wide.affected_subjects[c]) << c;
        EXPECT_EQ(packed.unaffected_subjects[c], wide.unaffected_subjects[c]) << c;
    }
    EXPECT_EQ(packed.affected_amount, wide.affected_amount);
    GroupObject packedCells[9];
    GroupObject wideCells[9];
    formGroupObjects2D(continuous_, packed_[0], packed_[1], 3, 3, packedCells);
    formGroupObjects2D(continuous_, wide_[0], wide_[1], 3, 3, wideCells);
    for (std::size_t c = 0; c < 9; ++c) {
        EXPECT_EQ(packedCells[c].n, wideCells[c].n) << c;
        // Rounding depends on the order in which the values are added, so equal bits ask for more
        // than the same subjects in each cell.
        EXPECT_EQ(bits(packedCells[c].varnum), bits(wideCells[c].varnum)) << c;
    }
    EXPECT_EQ(SurvivalTestStat::cellLabels(survival_, packed_[0], packed_[1], 3, 3),
              SurvivalTestStat::cellLabels(survival_, wide_[0], wide_[1], 3, 3));
    EXPECT_EQ(MultiTestStat::cellLabels(multi_, packed_[0], packed_[1], 3, 3),
              MultiTestStat::cellLabels(multi_, wide_[0], wide_[1], 3, 3));
}

}  // namespace
}  // namespace zovek
