// The binary statistics through their entry points: the final contrasts with their tie rules
// and words, the diagnostics of every variant, and subjects with missing genotypes.
#include "stats/BinaryTestStat.hpp"

#include <gtest/gtest.h>

#include "CoutCapture.hpp"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunSettings.hpp"
#include "stats/BinaryCellCounts.hpp"

namespace zovek {
namespace {

// Captures std::cout for the lifetime of the object.
std::string formatted(double value) {
    // Uses the default stream format of six significant digits, so 875/72 = 12.15277... becomes
    // 12.1528. The expected texts match as long as the statistics print with that same format.
    std::ostringstream out;
    out << value;
    return out.str();
}

// Subjects of a study: per subject the codes at two markers and the status.
struct Subjects {
    // The status and the two code columns run in parallel, one entry per subject, and add() must
    // extend all three together.
    std::vector<std::uint16_t> status;
    GenotypeColumn snp1, snp2;
    // Counts over everyone added, including subjects with a missing code; leaving those out is up
    // to the code under test.
    std::uint64_t affected = 0, unaffected = 0;

    // Adds `u` unaffected (status 2, which also means unaffected) and `f` affected subjects.
    void add(GenotypeCode code1, GenotypeCode code2, int u, int f) {
        for (int k = 0; k < u + f; ++k) {
            // The first u subjects of the group are unaffected and the f after them affected.
            const bool isAffected = k >= u;
            status.push_back(isAffected ? 1 : 2);
            snp1.push_back(code1);
            snp2.push_back(code2);
            ++(isAffected ? affected : unaffected);
        }
    }
};

// Runs the statistics on two small studies whose results can be worked out by hand. The options
// are read from the shared settings, so they go back to their defaults around every test and a
// test sets just those it needs.
class BinaryTestStatTest : public ::testing::Test {
  protected:
    void SetUp() override { settings = RunSettings{}; }
    void TearDown() override { settings = RunSettings{}; }

    // One marker with counts (u, f) 30/10, 10/20, 20/20 and two subjects missing at snp1.
    static Subjects oneMarker() {
        Subjects s;
        s.add(0, 0, 30, 10);
        s.add(1, 0, 10, 20);
        // Placed between two complete groups, so that skipping these subjects must not shift the
        // ones after them. The totals passed on are 51 affected and 61 unaffected, while the three
        // cells hold 50 and 60.
        s.add(kMissingGenotype, 0, 1, 1);
        s.add(2, 0, 20, 20);
        return s;
    }
    static double oneMarkerStat(bool verbose) {
        const Subjects s = oneMarker();
        return BinaryTestStat::computeBinary1DTestStat(s.status, s.snp1, 3, s.affected,
                                                       s.unaffected, verbose);
    }
    // A pair with (u, f) 4/8, 10/10 in row 0 and 10/10, 50/10 in row 1.
    static Subjects pair() {
        Subjects s;
        s.add(0, 0, 4, 8);
        s.add(0, 1, 10, 10);
        s.add(1, 0, 10, 10);
        // Three unaffected subjects without a code at the second marker: the study has 77
        // unaffected subjects, but the pair has 74, and with 38 affected that gives the N = 112 of
        // the expected values.
        s.add(1, kMissingGenotype, 3, 0);
        s.add(1, 1, 50, 10);
        return s;
    }
    static double pairStat(bool verbose) {
        const Subjects s = pair();
        return BinaryTestStat::computeBinary2DTestStat(s.status, s.snp1, s.snp2, 2, 2, s.affected,
                                                       s.unaffected, verbose);
    }
};

// Feeds the group counts straight to computeChiSquares, without any labelling, so that empty
// groups and exact ties can be set up at will. Both the returned value and the printed words are
// checked.
TEST_F(BinaryTestStatTest, FinalContrastsWithTheirTieRulesAndWords) {
    struct Case {
        const char* what;
        AnalysisOption analysis;
        double uH, aH, uL, aL, uO, aO;
        double result;  // hand-computed 2 × 2 chi-squares
        // The contrast as printed. "None" also means that no chi-square line follows.
        const char* words;
    };
    // Without O subjects the two tests compare the same two groups, so they tie and the words are
    // H-VS-L, even when both are 0 because there are only H subjects. With O subjects a tie goes
    // to L-VS-HO. With no H subjects the first test has an empty margin and is 0, so the second
    // one wins.
    const std::vector<Case> cases = {
        // H (10, 20) against L (30, 15): 75 · 450² / (30 · 45 · 40 · 35) = 225/28.
        {"H against L", AnalysisOption::HVsL, 10, 20, 30, 15, 5, 5, 225.0 / 28.0, "H-VS-L"},
        {"no L cell", AnalysisOption::HVsL, 10, 20, 0, 0, 5, 5, 0.0, "None"},
        {"neither H nor L", AnalysisOption::HVsL, 0, 0, 0, 0, 5, 5, 0.0, "None"},
        {"two tests, neither H nor L", AnalysisOption::TwoTests, 0, 0, 0, 0, 5, 5, 0.0, "None"},
        // H (10, 30) against LO (40, 30): 110 · 900² / (40 · 70 · 50 · 60) = 297/28; the other
        // test is 110 · 200² / (40 · 70 · 50 · 60) = 11/21.
        {"H against LO wins", AnalysisOption::TwoTests, 10, 30, 20, 20, 20, 10, 297.0 / 28.0,
         "H-VS-LO"},
        {"L against HO wins", AnalysisOption::TwoTests, 20, 20, 10, 30, 20, 10, 297.0 / 28.0,
         "L-VS-HO"},
        {"tie without O subjects", AnalysisOption::TwoTests, 10, 20, 30, 15, 0, 0, 225.0 / 28.0,
         "H-VS-L"},
        // Mirror-image groups: both tests are 90 · 450² / (30 · 60 · 45 · 45) = 5.
        {"tie with O subjects", AnalysisOption::TwoTests, 10, 20, 20, 10, 15, 15, 5.0, "L-VS-HO"},
        {"only H subjects", AnalysisOption::TwoTests, 10, 20, 0, 0, 0, 0, 0.0, "H-VS-L"},
        {"only L and O subjects", AnalysisOption::TwoTests, 0, 0, 10, 20, 30, 15, 225.0 / 28.0,
         "L-VS-HO"},
    };
    for (const Case& c : cases) {
        settings.analysisOption = c.analysis;
        // Created anew for each case, so the text compared below comes from one call alone.
        CoutCapture capture;
        const double result =
            BinaryTestStat::computeChiSquares(c.uH, c.aH, c.uL, c.aL, c.uO, c.aO, true);
        EXPECT_DOUBLE_EQ(result, c.result) << c.what;
        const std::string words = std::string("Categories contrasted: ") + c.words + "\n";
        // The number in the expected text is formatted from the returned value, which ties the
        // printed statistic to the result; the result itself is held against the hand-computed
        // value above.
        EXPECT_EQ(capture.text(), std::string(c.words) == "None"
                                      ? words
                                      : words + "Chi-square test: " + formatted(result) + "\n")
            << c.what;
    }
}

TEST_F(BinaryTestStatTest, LabellingVariantDiagnostics) {
    // Counts without the two subjects missing at the marker, affected subjects first.
    const char* oneMarkerCounts =
        "Affected subjects:\n10 20 20 \nUnaffected subjects:\n30 10 20 \n";
    struct Case {
        const char* what;
        MainModeOption mode;
        GenerationOption generation;
        AnalysisOption analysis;
        double target;
        bool pair;
        double result;  // hand-computed
        std::string text;
    };
    // The least group size and the critical value are not set by these cases, so the labels worked
    // out for the one-cell approach rest on the defaults of RunSettings; changing those defaults
    // can change the expected text.
    const std::vector<Case> cases = {
        // Cells against the rest: (30, 10) vs (30, 40) chi-square 10.6 'L'; (10, 20) vs
        // (50, 30) 7.49 'H'; (20, 20) vs (40, 30) 0.52 'O'. H (10, 20) against L (30, 10):
        // 70 · 500² / (30 · 40 · 40 · 30) = 875/72.
        {"one-cell approach", MainModeOption::HloMode, GenerationOption::OneCellApproach,
         AnalysisOption::HVsL, 0.3, false, 875.0 / 72.0,
         std::string(oneMarkerCounts) +
             "HLO matrix:\nL H O \nCategories contrasted: H-VS-L\nChi-square test: 12.1528\n"},
        // Labels H O / O L (the tied middle cells stay out together). H (4, 8) against LO
        // (70, 30) gives 112 · 440² / (12 · 100 · 74 · 38); L (50, 10) against HO (24, 28)
        // gives 112 · 1160² / (60 · 52 · 74 · 38), the larger.
        {"ranking of a pair", MainModeOption::HloMode, GenerationOption::HloRanking,
         AnalysisOption::TwoTests, 0.2, true, 112.0 * 1160.0 * 1160.0 / (60.0 * 52.0 * 74.0 * 38.0),
         "Affected subjects:\n8 10 \n10 10 \nUnaffected subjects:\n4 10 \n10 50 \n"
         "HLO matrix:\nH O \nO L \nCategories contrasted: L-VS-HO\nChi-square test: 17.1777\n"},
        // Overall ratio 50/60: ratios 1/3 'L', 2 'H', 1 'H'. H (30, 40) against L (30, 10):
        // 110 · 900² / (70 · 40 · 60 · 50) = 297/28.
        {"overall ratio", MainModeOption::KivLikeMode, GenerationOption::Unset,
         AnalysisOption::Unset, 0.3, false, 297.0 / 28.0,
         std::string(oneMarkerCounts) +
             "HL(O) matrix:\nL H H \nCategories contrasted: H-VS-L\nChi-square test: 10.6071\n"},
    };
    for (const Case& c : cases) {
        // All four options are assigned for each case, including those a variant leaves Unset, so
        // nothing carries over from the case before.
        settings.mainModeOption = c.mode;
        settings.generationOption = c.generation;
        settings.analysisOption = c.analysis;
        settings.targetParam = c.target;
        CoutCapture capture;
        // The tolerance is relative, 1e-12 of the expected value, and far tighter than the six
        // printed digits, so the text alone would not show a small error in the number.
        EXPECT_NEAR(c.pair ? pairStat(true) : oneMarkerStat(true), c.result, 1e-12 * c.result)
            << c.what;
        EXPECT_EQ(capture.text(), c.text) << c.what;
    }
}

TEST_F(BinaryTestStatTest, ClassicalTestDiagnostics) {
    struct Case {
        MainModeOption mode;
        HypothesisOption hypothesis;
        TestTypeOption testType;
        bool pair;
        const char* reported;
    };
    // MultiMode appears with hypothesis and test type Unset and still reports the score test, for
    // epistasis when there is a pair. A single marker has no hypothesis to choose, so its words
    // name the test type alone.
    const std::vector<Case> cases = {
        {MainModeOption::TraditionalMode, HypothesisOption::Unset, TestTypeOption::LikelihoodRatio,
         false, "likelihood ratio test"},
        {MainModeOption::MultiMode, HypothesisOption::Unset, TestTypeOption::Unset, false,
         "score test"},
        {MainModeOption::TraditionalMode, HypothesisOption::Association,
         TestTypeOption::LikelihoodRatio, true, "association likelihood ratio test"},
        {MainModeOption::TraditionalMode, HypothesisOption::Association, TestTypeOption::Score,
         true, "association score test"},
        {MainModeOption::TraditionalMode, HypothesisOption::Epistasis,
         TestTypeOption::LikelihoodRatio, true, "epistasis likelihood ratio test"},
        {MainModeOption::MultiMode, HypothesisOption::Unset, TestTypeOption::Unset, true,
         "epistasis score test"},
    };
    for (const Case& c : cases) {
        settings.mainModeOption = c.mode;
        settings.hypothesisOption = c.hypothesis;
        settings.testTypeOption = c.testType;
        CoutCapture capture;
        const double result = c.pair ? pairStat(true) : oneMarkerStat(true);
        const std::string counts =
            c.pair ? "Affected subjects:\n8 10 \n10 10 \nUnaffected subjects:\n4 10 \n10 50 \n"
                   : "Affected subjects:\n10 20 20 \nUnaffected subjects:\n30 10 20 \n";
        // Only the sign of the value is checked here; the text below then requires the printed
        // number to be the returned one.
        EXPECT_GT(result, 0.0) << c.reported;
        EXPECT_EQ(capture.text(), counts + "test reported: " + c.reported + "\n" +
                                      "test-statistic: " + formatted(result) + "\n");
    }
}

TEST_F(BinaryTestStatTest, WritesNothingWithoutVerboseAndNothingWhenAdjusted) {
    const MainModeOption modes[] = {MainModeOption::HloMode, MainModeOption::KivLikeMode,
                                    MainModeOption::TraditionalMode};
    for (MainModeOption mode : modes) {
        settings.mainModeOption = mode;
        settings.generationOption = GenerationOption::OneCellApproach;
        CoutCapture capture;
        const double quiet1D = oneMarkerStat(false);
        const double quiet2D = pairStat(false);
        // Checked before the verbose calls start, so that what they print cannot be mistaken for
        // output of the quiet ones.
        EXPECT_EQ(capture.text(), "");
        // Takes up the output of the verbose calls, whose text other tests compare. What counts
        // here is that reporting leaves the result exactly equal, with no tolerance.
        CoutCapture verbose;
        EXPECT_EQ(oneMarkerStat(true), quiet1D);
        EXPECT_EQ(pairStat(true), quiet2D);
    }
    // Needed again because the loop ends in TraditionalMode; the one-cell approach set there is
    // still in force.
    settings.mainModeOption = MainModeOption::HloMode;
    settings.adjustOption = AdjustOption::CoDominant;
    CoutCapture capture;
    const Subjects s = pair();
    // Asks for verbose output on purpose: the adjusted statistic must print nothing even then. Its
    // value is not examined here.
    BinaryTestStat::computeBinary2DAdjust(s.status, s.snp1, s.snp2, 2, 2, true, true, s.affected,
                                          s.unaffected, true);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(BinaryTestStatTest, MissingCodeLeavesThePairButNotTheOtherMarker) {
    Subjects s;
    s.add(0, 0, 5, 3);
    s.add(kMissingGenotype, 1, 2, 1);
    s.add(1, kMissingGenotype, 0, 4);
    s.add(1, 1, 6, 7);
    // All three calls receive the totals of the whole study, 15 affected and 13 unaffected. The
    // returned amounts must be lower by the subjects left out.
    const BinaryCellCounts first = countBinaryCells(s.status, s.snp1, 2, s.affected, s.unaffected);
    const BinaryCellCounts second = countBinaryCells(s.status, s.snp2, 2, s.affected, s.unaffected);
    const BinaryCellCounts both =
        countBinaryCells(s.status, s.snp1, s.snp2, 2, 2, s.affected, s.unaffected);
    struct Expected {
        // Refers to the summaries above instead of copying them, so they must outlive the list.
        const BinaryCellCounts& cells;
        std::uint64_t affected, unaffected;
        std::vector<std::uint64_t> affectedCells, unaffectedCells;
    };
    // The first marker loses the group (2, 1), which leaves 11 and 14; the second loses (0, 4),
    // which leaves 13 and 11; the pair loses both groups, which leaves 11 and 10. At the first
    // marker, code 1 still includes the subjects missing at the second: 0 + 6 unaffected and 4 + 7
    // affected.
    const std::vector<Expected> expected = {
        {first, 14, 11, {3, 11}, {5, 6}},
        {second, 11, 13, {3, 8}, {5, 8}},
        {both, 10, 11, {3, 0, 0, 7}, {5, 0, 0, 6}},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(e.cells.affected_amount, e.affected);
        EXPECT_EQ(e.cells.unaffected_amount, e.unaffected);
        EXPECT_EQ(std::vector<std::uint64_t>(e.cells.affected_subjects.begin(),
                                             e.cells.affected_subjects.end()),
                  e.affectedCells);
        EXPECT_EQ(std::vector<std::uint64_t>(e.cells.unaffected_subjects.begin(),
                                             e.cells.unaffected_subjects.end()),
                  e.unaffectedCells);
    }
}

}  // namespace
}  // namespace zovek
