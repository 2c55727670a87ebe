// Result files: the statistic column, the p-value text, the name columns and headers of the
// maxT, minP and marginal files, the monotone counts, and a file that cannot be created.
#include <gtest/gtest.h>

#include "MaxTFixture.hpp"
#include "app/ZovekError.hpp"
#include "procedures/MaxT.hpp"
#include "procedures/MinP.hpp"
#include "procedures/ResultFileWriter.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;

TEST(StatisticColumn, AlignsUnderTheFirstLineAndCutsDecimals) {
    struct Case {
        std::vector<double> statistics;
        std::vector<std::string> columns;
    };
    const std::vector<Case> cases = {
        // %g texts 25.1235 and 9.87654: W = 2, so 9 gets one leading space; the decimals are
        // cut to three, not rounded; then one space and 6 - W = 4 spaces.
        {{25.12345678, 9.87654321}, {"25.123     ", " 9.876     "}},
        // A later, wider line shifts right instead of padding.
        {{25.1, 100.0}, {"25.1       ", "100         "}},
        // Scientific notation keeps the first character and the next four.
        {{1.5, 1234567.0}, {"1.5        ", "1.234      "}},
        {{3.0, 0.0}, {"3          ", "0          "}},
        // W beyond 5 drops the final padding.
        {{123456.7, 5.25}, {"123457     ", "     5.25  "}},
        {{1e-7}, {"1e-07      "}},
    };
    for (const Case& c : cases) {
        // Each case needs its own column object, because the first statistic given to next sets
        // the layout of the lines after it. A shared one would carry W = 2 from the first case
        // into the 1.5 case, which expects no leading space.
        StatisticColumn column;
        for (std::size_t k = 0; k < c.statistics.size(); ++k) {
            EXPECT_EQ(column.next(c.statistics[k]), c.columns[k]) << c.statistics[k];
        }
    }
}

TEST(ResultFileText, PValuesWithThreeSignificantDigits) {
    EXPECT_EQ(formatGeneral(1.0 / 1000.0, 3), "0.001");
    EXPECT_EQ(formatGeneral(5.0 / 100.0, 3), "0.05");
    EXPECT_EQ(formatGeneral(1.0, 3), "1");
    // 1 / 65536 is about 0.0000152588. Its decimal exponent, -5, is below the -4 down to which %g
    // keeps plain decimals, so the text turns scientific, with the same three digits.
    EXPECT_EQ(formatGeneral(1.0 / 65536.0, 3), "1.53e-05");
    EXPECT_EQ(formatGeneral(2.0 / 3.0, 3), "0.667");
}

// The vector is changed in place to its running maximum: 2 is raised to the 5 before it, 7 stands,
// and 6 is raised to 7.
TEST(ResultFileText, CountsBecomeNonDecreasing) {
    std::vector<std::uint16_t> counts = {5, 2, 7, 6};
    makeNonDecreasing(counts);
    EXPECT_EQ(counts, (std::vector<std::uint16_t>{5, 5, 7, 7}));
}

// The name lengths sit around the column widths. Marker files pad names to 10 characters and pair
// files to 18, then add one space, so the names of 19 and 20 characters are written whole and push
// the rest of their line right.
class ResultFile : public ProcedureTest {
protected:
    void SetUp() override {
        ProcedureTest::SetUp();
        tables.snp_names = {"short",           "exactly10c",          "nine_char",
                            "eighteen_chars_abc", "nineteen_chars_abcd", "twenty_chars_abcdefg"};
        settings.permutationParam = 999;
    }
};

TEST_F(ResultFile, MaxTPairFile) {
    settings.dataTypeOption = DataTypeOption::Binary;
    // Each entry holds the statistic and two indices into snp_names. The counts 0, 3, 2 first
    // become 0, 3, 3, and each p-value is (count + 1) / (999 + 1), which gives 0.001, 0.004 and
    // 0.004.
    MaxT::write2DOutputFile({{25.12345678, 3, 0}, {9.87654321, 4, 5}, {9.5, 0, 1}}, {0, 3, 2});
    EXPECT_EQ(read("result.txt"),
              "FirstSNP           SecondSNP          Chi-square pValue\n"
              "eighteen_chars_abc short              25.123     0.001\n"
              "nineteen_chars_abcd twenty_chars_abcdefg  9.876     0.004\n"
              "short              exactly10c          9.5       0.004\n");
}

TEST_F(ResultFile, MaxTMarkerFileWithTheFTestTitle) {
    settings.dataTypeOption = DataTypeOption::Survival;
    settings.permutationParam = 65535;
    // The last count, 7, is raised to 65534, so the last two p-values are 65535 / 65536, about
    // 0.99998, which three significant digits show as 1.
    MaxT::write1DOutputFile({{12.0, 2}, {11.0, 1}, {1.0, 0}}, {0, 65534, 7});
    EXPECT_EQ(read("result.txt"),
              "SNP        F-test     pValue\n"
              "nine_char  12         1.53e-05\n"
              "exactly10c 11         1\n"
              "short       1         1\n");
}

TEST_F(ResultFile, MinPFileIsMonotoneAndRawFileIsNot) {
    settings.dataTypeOption = DataTypeOption::Binary;
    const std::vector<PValue1DObject> top_vect = {{1, 0}, {3, 1}, {2, 2}};
    // Unlike the maxT files, nothing is added to a minP count here: 3, 1, 8 become 3, 3, 8 and are
    // divided by 1000.
    MinP::write1DOutputFile(top_vect, {3, 1, 8});
    EXPECT_EQ(read("result.txt"),
              "SNP        pValue\n"
              "short      0.003\n"
              "exactly10c 0.003\n"
              "nine_char  0.008\n");
    // The raw file takes the count stored in each object, 1, 3 and 2, and keeps the drop from
    // 0.003 to 0.002. It goes to the same path, so the comparison also shows that the earlier
    // content is replaced, not appended to.
    MinP::write1DRawOutputFile(top_vect);
    EXPECT_EQ(read("result.txt"),
              "SNP        pValue\n"
              "short      0.001\n"
              "exactly10c 0.003\n"
              "nine_char  0.002\n");
    MinP::write2DRawOutputFile({{1000, 0, 1}});
    EXPECT_EQ(read("result.txt"),
              "FirstSNP           SecondSNP          pValue\n"
              "short              exactly10c         1\n");
}

TEST_F(ResultFile, EmptyListGivesTheHeaderOnly) {
    settings.dataTypeOption = DataTypeOption::Continuous;
    MaxT::write2DOutputFile({}, {});
    EXPECT_EQ(read("result.txt"), "FirstSNP           SecondSNP          F-test     pValue\n");
}

TEST_F(ResultFile, UncreatableFileFailsAndLeavesNothing) {
    // The writer is expected to report the absent folder rather than create it.
    settings.outFile = path("missing-folder/result.txt");
    try {
        MinP::write2DOutputFile({{1, 0, 1}}, {1});
        FAIL() << "no error";
    } catch (const ZovekError& error) {
        EXPECT_STREQ(error.what(), "Unable to open outfile");
        EXPECT_EQ(error.status(), 255);
    }
    EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace zovek
