// Parallel exchange files: the top file round trip, the permutation-file sums, and every
// malformed or missing file ending the step with its message and no file written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "MaxTFixture.hpp"
#include "app/ZovekError.hpp"
#include "procedures/MaxT.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;

// Checks the text files that carry results between runs: top files of marker indices with a
// statistic, and permutation files with one count per line. Tests write a file as text or through
// a `MaxT` writer, read it back through the matching reader, and compare values or the exact error
// message. Paths, the number of permutation files and the permutation total come from the shared
// `settings`, so a test sets these before the call that uses them. Several tests change one file
// or setting at a time while the rest stays from earlier steps, so their statements depend on
// order.
class ExchangeFile : public ProcedureTest {
protected:
    // The base fixture is set up first, then the marker table gets 400 entries. The top file
    // reader checks indices against that size, so 0 to 399 are valid and 400 is the first one
    // refused.
    void SetUp() override {
        ProcedureTest::SetUp();
        tables.snp_matrix.resize(400);
    }

    // Turns a failing call into its message, so a test can compare the whole text. Every
    // `ZovekError` must also carry status 255. A call that doesn't throw gives "no error", which
    // matches no expected message and so fails the comparison; exceptions of other types pass
    // through.
    template <class Call>
    static std::string errorOf(Call call) {
        try {
            call();
        } catch (const ZovekError& error) {
            EXPECT_EQ(error.status(), 255);
            return error.what();
        }
        return "no error";
    }
};

// The values cover short decimals, fractions with no exact binary form, the smallest subnormal,
// the largest double and zero, so a writer that rounds its digits would lose bits on at least one
// of them.
TEST_F(ExchangeFile, TopFileRoundTripsEveryBit) {
    const std::vector<double> values = {12.5,
                                        3.0,
                                        0.1,
                                        1.0 / 3.0,
                                        2.5e-5,
                                        std::numeric_limits<double>::denorm_min(),
                                        std::numeric_limits<double>::max(),
                                        0.0};
    std::vector<TestStat2DObject> top_vect;
    for (std::size_t k = 0; k < values.size(); ++k) top_vect.push_back({values[k], k, 399 - k});
    MaxT::write2DTopFile(top_vect);
    const std::string text = read("topfile.txt");
    // The first two lines take 11 and 8 characters, newlines included, which makes the 19 compared
    // here. A whole number is written without a decimal point.
    EXPECT_EQ(text.substr(0, 19), "0 399 12.5\n1 398 3\n");
    // This is the exact decimal expansion of the double nearest to 0.1, not a shortened form.
    EXPECT_NE(text.find("2 397 0.1000000000000000055511151231257827021181583404541015625\n"),
              std::string::npos);

    const std::vector<TestStat2DObject> back = MaxT::read2DTopFile();
    ASSERT_EQ(back.size(), values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Comparing bytes is stricter than `==`, which would accept -0.0 for 0.0.
        EXPECT_EQ(std::memcmp(&back[k].testStatValue, &values[k], sizeof(double)), 0) << k;
        EXPECT_EQ(back[k].i, k);
        EXPECT_EQ(back[k].j, 399 - k);
    }
}

TEST_F(ExchangeFile, TopFileFieldsAndEmptyLines) {
    // Covers leading and repeated spaces, a fourth field that is ignored, Windows line ends, and
    // an empty line that gives no entry.
    write("topfile.txt", "12  345 18.5 extra\r\n\r\n  7 8 2\r\n");
    const std::vector<TestStat2DObject> pairs = MaxT::read2DTopFile();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].i, 12u);
    EXPECT_EQ(pairs[0].j, 345u);
    EXPECT_EQ(pairs[0].testStatValue, 18.5);
    EXPECT_EQ(pairs[1].testStatValue, 2.0);

    // The one-marker layout has a single index before the statistic, and goes through the same
    // file name as the pair layout.
    write("topfile.txt", "5 1.25\n");
    const std::vector<TestStat1DObject> markers = MaxT::read1DTopFile();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].i, 5u);
    EXPECT_EQ(markers[0].testStatValue, 1.25);
}

TEST_F(ExchangeFile, BrokenTopFilesAreRefused) {
    const std::string name = settings.topFile;
    // Line numbers in the messages start at 1. A line of spaces counts as a line with too few
    // fields, unlike an empty one. Only one carriage return is removed from a line end, so the
    // second stays in the field and is shown as `\r`. A tab doesn't separate fields, so `1\t2 3.5`
    // has two of them. A finite value such as -1e308 is refused just like the infinities.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 2 3.5\n4 5\n", "ERROR! Line 2 of the topfile " + name + " has too few fields for dimension 2"},
        {"1 x 3.5\n", "ERROR! Line 1 of the topfile " + name + " holds a marker index that is not a number: x"},
        {"-1 2 3.5\n", "ERROR! Line 1 of the topfile " + name + " holds a marker index that is not a number: -1"},
        {"1 2 abc\n", "ERROR! Line 1 of the topfile " + name + " holds a statistic that is not a number: abc"},
        {"1 400 3\n", "ERROR! Line 1 of the topfile " + name + " names the marker index 400 but the data file has 400 markers"},
        {"   \n", "ERROR! Line 1 of the topfile " + name + " has too few fields for dimension 2"},
        {"1\t2 3.5\n", "ERROR! Line 1 of the topfile " + name + " has too few fields for dimension 2 (the line holds a tab: fields are separated by spaces)"},
        {"1 2 3.5\r\r\n", "ERROR! Line 1 of the topfile " + name + " holds a statistic that is not a number: 3.5\\r"},
        // Values no scan writes: a NaN would beat every permutation.
        {"1 2 3\n4 5 nan\n", "ERROR! Line 2 of the topfile " + name + " holds a statistic that no scan gives: nan"},
        {"1 2 -nan\n", "ERROR! Line 1 of the topfile " + name + " holds a statistic that no scan gives: -nan"},
        {"1 2 inf\n", "ERROR! Line 1 of the topfile " + name + " holds a statistic that no scan gives: inf"},
        {"1 2 -inf\n", "ERROR! Line 1 of the topfile " + name + " holds a statistic that no scan gives: -inf"},
        {"1 2 -1e308\n", "ERROR! Line 1 of the topfile " + name + " holds a statistic that no scan gives: -1e308"},
    };
    for (const auto& [content, message] : cases) {
        write("topfile.txt", content);
        EXPECT_EQ(errorOf([] { MaxT::read2DTopFile(); }), message) << content;
    }
    // With the file gone, the one-marker reader must fail on opening, before any line is parsed.
    std::filesystem::remove(settings.topFile);
    EXPECT_EQ(errorOf([] { MaxT::read1DTopFile(); }), "Unable to open the topfile");
}

TEST_F(ExchangeFile, PermutationFilesAreSummed) {
    MaxT::writePermutfile({2, 10, 0});
    EXPECT_EQ(read("permut1.txt"), "2\n10\n0\n");
    // The empty line stands for a zero count in this second file, so it reads as 0, 0, 5.
    write("permut2.txt", "0\r\n\n5\r\n");
    // The last count has spaces around it and no newline after it, and must still be read.
    write("permut3.txt", "5\n65000\n 4 ");
    settings.permFilesAmount = 3;
    // The total must be at least as large as each sum, here up to 65010, or the reader refuses the
    // files.
    settings.permutationParam = 65535;
    // Entry by entry: 2+0+5 = 7, 10+0+65000 = 65010 and 0+5+4 = 9.
    EXPECT_EQ(MaxT::readPermutFiles(3), (std::vector<std::uint16_t>{7, 65010, 9}));
    // With the amount set to 1, the second and third files still exist but must not add to the
    // sums.
    settings.permFilesAmount = 1;
    EXPECT_EQ(MaxT::readPermutFiles(3), (std::vector<std::uint16_t>{2, 10, 0}));
}

TEST_F(ExchangeFile, EmptyLinesSkipInTheFirstFileAndCountZeroInTheOthers) {
    settings.permFilesAmount = 3;
    settings.permutationParam = 65535;
    struct Layout {
        const char* name;
        const char* first;
        const char* second;
        const char* third;
        std::vector<std::uint16_t> sums;
    };
    // An empty line in the first file is skipped, so its counts close up. In a later file it holds
    // its place as zero: `\n4\n` gives 0 and 4, so the sums are 1+0+5 = 6 and 2+4+6 = 12. An empty
    // line at the very end is dropped, so `\n\n\n` gives two zeros, not three.
    const std::vector<Layout> layouts = {
        {"none", "1\n2\n", "3\n4\n", "5\n6\n", {9, 12}},
        {"in the first file", "\n1\n\n2\n\n", "3\n4\n", "5\n6\n", {9, 12}},
        {"first line of the second file", "1\n2\n", "\n4\n", "5\n6\n", {6, 12}},
        {"first line of the third file", "1\n2\n", "3\n4\n", "\n6\n", {4, 12}},
        {"empty last line", "1\n2\n", "3\n4\n\n", "5\n6\n\r\n", {9, 12}},
        {"both lines empty", "1\n2\n", "\n\n\n", "5\n6\n", {6, 8}},
    };
    for (const Layout& layout : layouts) {
        write("permut1.txt", layout.first);
        write("permut2.txt", layout.second);
        write("permut3.txt", layout.third);
        EXPECT_EQ(MaxT::readPermutFiles(2), layout.sums) << layout.name;
    }
    // Only the last empty line ends the file: two more are two counts too many.
    write("permut2.txt", "3\n4\n\n\n");
    EXPECT_EQ(errorOf([] { MaxT::readPermutFiles(2); }),
              "ERROR! The permutation file " + path("permut2.txt") + " holds 3 counts but the "
              "topfile " + settings.topFile + " holds 2 entries");
}

TEST_F(ExchangeFile, BrokenPermutationFilesAreRefused) {
    settings.permFilesAmount = 3;
    settings.permutationParam = 65535;
    // The first and third files stay valid, so each error below comes from the second.
    write("permut1.txt", "1\n2\n");
    write("permut3.txt", "1\n2\n");
    const std::string second = path("permut2.txt");
    // The last case overflows the 16-bit sum: entry 2 has 2 from the first file, and 2+65534 =
    // 65536 is one above the limit. The message names the second file, where the sum passes the
    // limit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1\n", "ERROR! The permutation file " + second + " holds 1 counts but the topfile " +
                    settings.topFile + " holds 2 entries"},
        {"1\n2\n3\n", "ERROR! The permutation file " + second + " holds 3 counts but the topfile " +
                          settings.topFile + " holds 2 entries"},
        {"1\nmany\n", "ERROR! Line 2 of the permutation file " + second + " is not a count: many"},
        {"1\n2\t\n", "ERROR! Line 2 of the permutation file " + second + " is not a count: 2\\t (the line holds a tab: fields are separated by spaces)"},
        {"1 2\n3\n", "ERROR! Line 1 of the permutation file " + second + " is not a count: 1 2"},
        {"-1\n3\n", "ERROR! Line 1 of the permutation file " + second + " is not a count: -1"},
        {"1\n65534\n", "ERROR! With the permutation file " + second +
                           " the count of entry 2 exceeds 65535"},
    };
    for (const auto& [content, message] : cases) {
        write("permut2.txt", content);
        EXPECT_EQ(errorOf([] { MaxT::readPermutFiles(2); }), message) << content;
    }
    // Counts summing above "-p" would give p-values above 1.
    write("permut2.txt", "1\n2\n");
    // Entry 2 sums to 2+2+2 = 6, one above this total, while entry 1 stays within it at 3.
    settings.permutationParam = 5;
    EXPECT_EQ(errorOf([] { MaxT::readPermutFiles(2); }),
              "ERROR! The permutation files count 6 permutations for entry 2, more than the 5 "
              "given with -p: give -p the total of the step 2 runs");
    // A sum equal to the total is accepted, so the limit is inclusive.
    settings.permutationParam = 6;
    EXPECT_EQ(MaxT::readPermutFiles(2), (std::vector<std::uint16_t>{3, 6}));
    std::filesystem::remove(second);
    EXPECT_EQ(errorOf([] { MaxT::readPermutFiles(2); }), "Unable to open a permutation file");
    // Both files are now missing, and the message for the first one must win.
    std::filesystem::remove(path("permut1.txt"));
    EXPECT_EQ(errorOf([] { MaxT::readPermutFiles(2); }), "Unable to open the first permutation file");
}

// The parent folder doesn't exist, so neither writer can open its file. The final check makes sure
// that they leave no file behind.
TEST_F(ExchangeFile, UncreatableFilesFailAndLeaveNothing) {
    settings.topFile = path("no-folder/topfile.txt");
    settings.permFile = path("no-folder/permut1.txt");
    EXPECT_EQ(errorOf([] { MaxT::write1DTopFile({{1.0, 0}}); }),
              "ERROR! Unable to create the topfile " + settings.topFile);
    EXPECT_EQ(errorOf([] { MaxT::writePermutfile({1}); }),
              "ERROR! Unable to create the permutation file " + settings.permFile);
    EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace zovek
