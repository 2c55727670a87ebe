// The data-file reader and the marker lists: format rules per data type, the tables they fill,
// plain or gzip-compressed, and every malformed input refused with the file, the line and the
// fault.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "app/DataFileReader.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"

namespace zovek {
namespace {

/// `text` as one gzip member, as zlib writes it.
std::string gzipped(const std::string& text) {
    // The empty braces zero the structure, and null zalloc, zfree and opaque fields tell zlib to
    // use its own allocator. They have to be set before deflateInit2 reads them.
    z_stream stream{};
    // Window bits of 15 + 16 ask for the largest window and a gzip wrapper in place of the zlib
    // one. That gives a 10-byte header and an 8-byte trailer of check value and length, sizes the
    // malformed cases further down cut by. The checks here are EXPECT because an ASSERT cannot
    // return from a function that has a result.
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound has to follow the initialisation, as the bound depends on the wrapper and
    // settings chosen. With that much room a single deflate call with Z_FINISH can take the whole
    // text and report Z_STREAM_END.
    std::string packed(deflateBound(&stream, text.size()), '\0');
    // The cast is there because next_in may be declared as a pointer to non-const bytes. deflate
    // reads the input and does not write to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized to an upper bound, so it is cut to the bytes really written. Left
    // uncut, zero bytes would follow the gzip trailer and the reader would meet them as text after
    // the member.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

/// `text` cut at `cuts` (ascending offsets) into gzip members one after the other, as bgzip
/// writes a file; a repeated offset makes an empty member.
std::string gzippedMembers(const std::string& text, const std::vector<std::size_t>& cuts) {
    std::string packed;
    std::size_t from = 0;
    // With cuts {5, 5} the first pass packs offsets 0 to 4 and the second packs substr(5, 0), an
    // empty member. The offsets must not descend: cut - from is unsigned, so a smaller cut would
    // wrap round and take the whole rest of the text.
    for (const std::size_t cut : cuts) {
        packed += gzipped(text.substr(from, cut - from));
        from = cut;
    }
    // The remainder after the last cut is always packed, so n cuts give n + 1 members. A cut equal
    // to the text's size is still valid for substr and leaves an empty member at the end.
    return packed + gzipped(text.substr(from));
}

/// `bytes` with the byte at `at` (from the end when negative) replaced by `value`.
std::string withByte(std::string bytes, long at, char value) {
    // For 30 bytes, an offset of -8 becomes index 22, the first byte of the check value in a gzip
    // trailer, while offset 2 is the compression method in the header. The offset must fall inside
    // the bytes, as nothing here checks it.
    bytes[static_cast<std::size_t>(at < 0 ? static_cast<long>(bytes.size()) + at : at)] = value;
    return bytes;
}

/// Every input table, as text, doubles exactly, for comparing two reads.
std::string describeTables() {
    std::ostringstream out;
    // Hexadecimal floating-point output shows a double without rounding, so two tables that differ
    // in the last bit give different texts.
    out << std::hexfloat;
    // Writes one line per list, with a space before each value. An empty list still leaves its
    // name, so a table that was not filled stays visible in the comparison.
    const auto list = [&out](const char* name, const auto& values) {
        out << name << ':';
        for (const auto& value : values) out << ' ' << value;
        out << '\n';
    };
    list("binary", tables.binary_diagnostic_vect);
    list("continuous", tables.continuous_diagnostic_vect);
    for (const SurvivalObject& subject : tables.survival_diagnostic_vect) {
        out << "survival " << subject.time << ' ' << subject.censoring << '\n';
    }
    const MultiTraitMatrix& multi = tables.multi_diagnostic_matrix;
    for (std::size_t row = 0; row < multi.rows(); ++row) {
        // The row is copied from its pointer range of traitAmount() doubles so that the same
        // lambda can print it.
        list("multi", std::vector<double>(multi.row(row), multi.row(row) + multi.traitAmount()));
    }
    list("names", tables.snp_names);
    for (const GenotypeColumnView column : tables.snp_matrix) {
        // The codes are widened to int and read through the column's iterators. The description
        // therefore shows the codes themselves and not whether a column is stored packed.
        list("codes", std::vector<int>(column.begin(), column.end()));
    }
    list("dimensions", tables.dimension_vect);
    out << "affected " << tables.affected_amount << " unaffected " << tables.unaffected_amount;
    return out.str();
}

// Gives each test its own input file and fresh global settings and tables. The reader takes its
// input from settings and leaves its result in tables, so both are reset before and after a test
// to keep one test's state out of the next.
class DataFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
        // A parameterised test has a name such as "ReadsAsThePlainFile/Binary". The slash would
        // act as a directory separator in the path, so it becomes an underscore.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // The process id keeps apart two builds' suites running at the same time.
        path_ = ::testing::TempDir() + "zovek_reader_" + std::to_string(getpid()) + "_" + name +
                ".txt";
        settings.inFile = path_;
    }
    void TearDown() override {
        // The result is ignored on purpose of the flow: a test that never wrote its file has
        // nothing to remove, and that is no failure.
        std::remove(path_.c_str());
        settings = RunSettings{};
        tables = InputTables{};
    }

    // Writes the content to the test's file, sets the type and trait count, then runs the reader
    // on it. The tables are not cleared here, so a test that reads several times also checks that
    // a new read replaces what the last one left.
    void read(DataTypeOption type, const std::string& content, std::uint16_t traits = 0) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the reader opens it. Binary mode keeps carriage returns and
        // compressed bytes exactly as given.
        std::ofstream(path_, std::ios::binary) << content;
        settings.dataTypeOption = type;
        settings.traitAmount = traits;
        readInputFile();
    }

    /// The tables read from `content`, described.
    std::string tablesOf(DataTypeOption type, const std::string& content,
                         std::uint16_t traits = 0) {
        read(type, content, traits);
        return describeTables();
    }

    /// The message of the failed read, with the file name replaced by FILE.
    std::string errorOf(DataTypeOption type, const std::string& content, std::uint16_t traits = 0) {
        // A read that succeeds falls through to the empty string below, which no expected message
        // equals, so input accepted by mistake fails the comparison. Exceptions of other types are
        // not caught and fail the test by themselves.
        try {
            read(type, content, traits);
        } catch (const ZovekError& e) {
            EXPECT_EQ(e.status(), 255);
            std::string message = e.what();
            // The path holds the process id and the test name, so it changes from run to run.
            // Putting FILE in its place lets the expected messages be fixed texts; a message
            // without the path is returned unchanged.
            const auto at = message.find(path_);
            if (at != std::string::npos) message.replace(at, path_.size(), "FILE");
            return message;
        }
        return "";
    }

    std::string path_;
};

// Three of the lines become subjects. The empty line is skipped, and the line with trait NA is
// skipped before its fields x, y and z could be refused as genotypes.
TEST_F(DataFileReaderTest, BinaryTablesWithSpacingNaAndDimensions) {
    read(DataTypeOption::Binary,
         "  T   s1 s2  s3 \n"
         "1 0  1 -9\n"
         "\n"
         "NA x y z\n"
         "  2 2 -9 0  \n"
         "01 1 0 -9");  // no final line feed; "01" is affected by its value
    EXPECT_EQ(tables.snp_names, (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_EQ(tables.binary_diagnostic_vect, (std::vector<std::uint16_t>{1, 2, 1}));
    // The traits are 1, 2 and 1: the value 1 counts as affected, and the 2 is counted as
    // unaffected.
    EXPECT_EQ(tables.affected_amount, 2u);
    EXPECT_EQ(tables.unaffected_amount, 1u);
    ASSERT_EQ(tables.snp_matrix.size(), 3u);
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{0, 2, 1}));
    EXPECT_EQ(tables.snp_matrix[1], (GenotypeColumn{1, -9, 0}));
    EXPECT_EQ(tables.snp_matrix[2], (GenotypeColumn{-9, 0, -9}));
    // A dimension is the marker's largest code plus one, with missing codes left out: {0, 2, 1}
    // gives 3, {1, -9, 0} gives 2 and {-9, 0, -9} gives 1.
    EXPECT_EQ(tables.dimension_vect, (std::vector<std::uint16_t>{3, 2, 1}));
}

TEST_F(DataFileReaderTest, ContinuousAndFinalLineFeedAddsNoSubject) {
    read(DataTypeOption::Continuous, "y a\n1.5 0\nNA 1\n-2e-1 2\n");
    // The NA subject is dropped together with its genotype, so the trait vector and the marker
    // column both end up with two entries and stay aligned by index.
    EXPECT_EQ(tables.continuous_diagnostic_vect, (std::vector<double>{1.5, -0.2}));
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{0, 2}));
    EXPECT_TRUE(tables.binary_diagnostic_vect.empty());
    // The affected and unaffected counts belong to binary traits and stay at zero for a continuous
    // one.
    EXPECT_EQ(tables.affected_amount + tables.unaffected_amount, 0u);
}

// Sorting moves the genotypes along with their subjects. The line "1 2 1 2" is last in the file
// but first in time, so its codes 1 and 2 must open the two marker columns.
TEST_F(DataFileReaderTest, SurvivalIsSortedStablyByTimeWithGenotypesFollowing) {
    read(DataTypeOption::Survival,
         "time status a b\n"
         "5 1 0 1\n"
         "2 0 1 1\n"
         "NA 1 2 2\n"
         "5 0 2 0\n"
         "2 NA 0 0\n"
         "1 2 1 2\n");
    const auto& s = tables.survival_diagnostic_vect;
    ASSERT_EQ(s.size(), 5u);
    const std::vector<double> times = {s[0].time, s[1].time, s[2].time, s[3].time, s[4].time};
    EXPECT_EQ(times, (std::vector<double>{1, 2, 2, 5, 5}));
    // Equal times keep their file order; "NA" as a status is an event, "0" is censored.
    EXPECT_EQ((std::vector<bool>{s[0].censoring, s[1].censoring, s[2].censoring, s[3].censoring,
                                 s[4].censoring}),
              (std::vector<bool>{false, true, false, false, true}));
    // In file order the valid subjects have times 5, 2, 5, 2, 1 and codes 0, 1, 2, 0, 1 for marker
    // a. A stable sort by time takes them in the order fifth, second, fourth, first, third, which
    // gives 1, 1, 0, 0, 2.
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{1, 1, 0, 0, 2}));
    EXPECT_EQ(tables.snp_matrix[1], (GenotypeColumn{2, 1, 0, 1, 0}));
}

TEST_F(DataFileReaderTest, MultiTraitRowsSkipAnyMissingTrait) {
    // The second subject misses just its middle trait, yet the whole line goes. The third line
    // therefore becomes row 1 of the matrix, and the marker column keeps the codes 0 and 1 of the
    // two remaining subjects.
    read(DataTypeOption::Multi, "t1 t2 t3 a\n1 2 3 0\n4 NA 6 1\n7 8 9 1\n", 3);
    const auto& m = tables.multi_diagnostic_matrix;
    ASSERT_EQ(m.rows(), 2u);
    EXPECT_EQ(m.value(1, 0), 7.0);
    EXPECT_EQ(m.value(1, 2), 9.0);
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{0, 1}));
}

TEST_F(DataFileReaderTest, WindowsLineEndsReadAsLineFeeds) {
    // A line holding nothing but its carriage return counts as empty and is skipped, not refused.
    // The last line ends in a carriage return without a line feed, and that one is dropped too, so
    // its last code reads as -9.
    read(DataTypeOption::Continuous, "y a b\r\n1.5 0 1\r\n\r\nNA 1 1\r\n-2 2 -9\r");
    EXPECT_EQ(tables.snp_names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tables.continuous_diagnostic_vect, (std::vector<double>{1.5, -2.0}));
    EXPECT_EQ(tables.snp_matrix[1], (GenotypeColumn{1, -9}));
}

TEST_F(DataFileReaderTest, TabsBelongToTheField) {
    // Without a space in it, the whole line is one field, so the trait check is the one that
    // fails. The message shows the tabs as \t and adds the hint about separators.
    EXPECT_EQ(errorOf(DataTypeOption::Binary, "T a b\n1\t0\t1\n"),
              "ERROR! In the input file FILE, line 2: the trait field \"1\\t0\\t1\" is not an "
              "integer between 0 and 65535 (the line holds a tab: fields are separated by "
              "spaces)");
}

TEST_F(DataFileReaderTest, AwkwardSpacingSignsAndZerosReadAsTheirValues) {
    // Codes are taken by value and not by spelling: +1 is 1, 007 is 7, -0 and 00 are 0, and -09 is
    // the missing code -9.
    read(DataTypeOption::Binary,
         "  T   a b  c d e f \r\n"
         "1 0  1 -9 +1 007 -0\r\n"
         "\r\n"
         "NA 1x 2 3\t4 5\n"  // a missing trait skips the line, whatever follows
         "   0 254 -09 0 00 +0 2   \n"
         "\n"
         "1 2 2 2 2 2 2");
    EXPECT_EQ(tables.snp_names, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(tables.binary_diagnostic_vect, (std::vector<std::uint16_t>{1, 0, 1}));
    ASSERT_EQ(tables.snp_matrix.size(), 6u);
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{0, 254, 2}));
    EXPECT_EQ(tables.snp_matrix[1], (GenotypeColumn{1, -9, 2}));
    EXPECT_EQ(tables.snp_matrix[2], (GenotypeColumn{-9, 0, 2}));
    EXPECT_EQ(tables.snp_matrix[3], (GenotypeColumn{1, 0, 2}));
    EXPECT_EQ(tables.snp_matrix[4], (GenotypeColumn{7, 0, 2}));
    EXPECT_EQ(tables.snp_matrix[5], (GenotypeColumn{0, 2, 2}));
    // The largest accepted code, 254, gives the dimension 255 for marker a. Marker e has 7 as its
    // largest code and so the dimension 8.
    EXPECT_EQ(tables.dimension_vect, (std::vector<std::uint16_t>{255, 3, 3, 3, 8, 3}));
}

/// A subject line as the field-by-field reading takes it: the trait fields and the codes when
/// it holds `traits` + `markers` fields whose genotype fields are all codes the tables accept.
bool splitFieldByField(const std::string& line, std::size_t traits, std::size_t markers,
                       std::vector<std::string>& traitFields, std::vector<GenotypeCode>& codes) {
    const std::vector<std::string> fields = splitFields(line);
    // The count is checked first, which also guarantees that the trait fields copied on the next
    // line exist.
    if (fields.size() != traits + markers) return false;
    traitFields.assign(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(traits));
    codes.clear();
    for (std::size_t k = traits; k < fields.size(); ++k) {
        const auto code = readSigned16(fields[k]);
        // readSigned16 gives no value for text that is not a 16-bit integer. Of the negative codes
        // only the missing one passes, and codes above kMaxGenotypeCode are refused. On a refusal
        // the output vectors may be partly filled, so callers must not use them.
        if (!code || (*code < 0 && *code != kMissingGenotype) || *code > kMaxGenotypeCode) {
            return false;
        }
        codes.push_back(*code);
    }
    return true;
}

/// Checks the plain split of `line` against the field-by-field one.
void expectPlainSplitAgrees(const std::string& line, std::size_t traits, std::size_t markers) {
    std::vector<std::string> expectedTraits;
    std::vector<GenotypeCode> expectedCodes;
    const bool expected = splitFieldByField(line, traits, markers, expectedTraits, expectedCodes);
    // The outputs start with values the split has to overwrite, so a field it skipped would show
    // up in the comparison. The code buffer is sized to markers because the split receives just a
    // pointer and that count.
    std::vector<std::string> traitFields(traits, "stale");
    std::vector<GenotypeCode> codes(markers, 99);
    const bool plain = splitPlainSubjectLine(line, traitFields, codes.data(), markers);
    // The verdicts must agree for refused lines as well as accepted ones. The fields and codes are
    // compared only after an acceptance, since a refusal gives them no defined content.
    ASSERT_EQ(plain, expected) << "\"" << quotedField(line) << "\", " << traits << " trait and "
                               << markers << " genotype fields";
    if (plain) {
        EXPECT_EQ(traitFields, expectedTraits) << quotedField(line);
        EXPECT_EQ(codes, expectedCodes) << quotedField(line);
    }
}

TEST(PlainSubjectLine, SplitsAsTheFieldByFieldReading) {
    struct Case {
        // A std::string rather than a C string, so that a case can hold a zero byte inside the
        // line by giving its length.
        std::string line;
        std::size_t traits;
        std::size_t markers;
    };
    const Case cases[] = {
        // Field counts, and spaces before, between and after the fields.
        {"1 0 1 2 -9", 1, 4}, {"1 0 1 2 -9", 1, 3}, {"1 0 1 2 -9", 1, 5},
        {"  1   0 1  2 -9  ", 1, 4}, {"", 1, 0}, {"   ", 1, 0}, {"1", 1, 0},
        {"5 0 1 2", 2, 2}, {"5", 2, 0}, {"5 0", 2, 0}, {"1 2 3 0 1", 3, 2}, {"1 2", 3, 0},
        // Signs, leading zeros and the bounds of the codes.
        {"1 +1 007 -0 -09", 1, 4}, {"1 254 0 0 0", 1, 4}, {"1 255 0 0 0", 1, 4},
        {"1 0 0 0 255", 1, 4}, {"1 -1 0 0 0", 1, 4}, {"1 -10 0", 1, 2}, {"1 -8 0", 1, 2},
        {"1 32767 0", 1, 2}, {"1 32768 0", 1, 2}, {"1 -32768 0", 1, 2},
        {"1 99999999999999999999", 1, 1}, {"1 + 0", 1, 2}, {"1 - 0", 1, 2},
        {"1 +-1 0", 1, 2}, {"1 --9 0", 1, 2},
        // Fields that are not numbers, tabs, carriage returns, other bytes.
        {"1 1x 0", 1, 2}, {"1 1.5 0", 1, 2}, {"0x1 0", 1, 1}, {"1 1\t 0", 1, 2},
        {"1 1\t0", 1, 2}, {"1\t0 1", 1, 1}, {"1 0 1\r", 1, 2}, {"1 0\r 1", 1, 2},
        {std::string("1 0\0 1", 6), 1, 2}, {"1 \xc3\xa9 0", 1, 2},
        // Runs of one-digit codes, read four at a time, and what breaks such a run.
        {"1 0 1 0 1 0 1 0 1", 1, 8}, {"1 0 1 0 1 0 1 0 12", 1, 8}, {"1 0 1 0 1 0 1 0  1", 1, 8},
        {"1 0 1 0 1 0 1 0", 1, 8}, {"1 0 1 0 1 0 1 0 1 ", 1, 8}, {"1 0 1 0 x 0 1 0 1", 1, 8},
        // Missing traits: the split keeps "NA" as the text of its field.
        {"NA 1 0", 1, 2}, {"NA x", 1, 2},
    };
    // The same line appears with different marker counts to test the count itself: "1 0 1 2 -9"
    // with one trait is accepted for 4 markers and refused for 3 and 5.
    for (const Case& c : cases) {
        expectPlainSplitAgrees(c.line, c.traits, c.markers);
    }
}

TEST(PlainSubjectLine, SplitsRandomLinesAsTheFieldByFieldReading) {
    // The pieces mix valid codes, values just past the bounds, stray signs and control bytes.
    // Joined without a space they form new fields, such as "-" and "9" giving -9, or "25" never
    // arising whole but "2" and "1" giving 21.
    const std::vector<std::string> pieces = {
        "0", "1", "2", "9", "-9", "+1", "007", "-0", "254", "255", "-1", "32767", "32768",
        "-32768", "-32769", "1x", "1.5", "NA", "-", "+", "\t", "\r", "x", " ", "  ", "   "};
    // The fixed seed repeats the same sequence on each run, so a line that fails can be met again.
    std::mt19937 generator(20240611);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 14);
    for (int n = 0; n < 20000; ++n) {
        std::string line;
        const int amount = length(generator);
        for (int k = 0; k < amount; ++k) {
            line += pieces[piece(generator)];
            // Mostly one space between pieces, as data files are; sometimes none.
            if (generator() % 8 != 0) line += ' ';
        }
        const std::size_t fields = splitFields(line).size();
        for (std::size_t traits = 1; traits <= 2; ++traits) {
            // Tries marker counts from one below the matching count to one above: 5 fields with 1
            // trait give 3, 4 and 5. The condition and the std::min keep the unsigned subtractions
            // from wrapping when a line has fewer fields than traits, as an empty line does; that
            // one is tried with 0 and 1 markers.
            for (std::size_t markers = fields > traits + 1 ? fields - traits - 1 : 0;
                 markers <= fields - std::min(fields, traits) + 1; ++markers) {
                expectPlainSplitAgrees(line, traits, markers);
            }
        }
    }
}

TEST_F(DataFileReaderTest, LinesAcrossAndLongerThanAReadBlock) {
    // The text is read in blocks of up to 4 MiB: many short lines cross their ends, and one
    // line of spaces outgrows two of them.
    std::string text = "T a b c d\n";
    // Each of these lines is 12 bytes long and the header is 10, so the short lines take 6,000,010
    // bytes. The end of a 4 MiB block, at byte 4,194,304, falls inside one of them.
    for (int s = 0; s < 500000; ++s) {
        text += std::to_string(s % 3 == 0) + " " + std::to_string(s % 3) + " -9 +1 " +
                std::to_string(s % 7) + "\n";
    }
    // One subject line with 9 MiB of spaces between its trait and its codes, more than two whole
    // blocks. The line after it has no line feed, so the end of the text must also complete a
    // line.
    text += "1" + std::string(9u << 20, ' ') + "2 2 2 2\r\n";
    text += "0 1 1 1 1";
    const std::string plain = tablesOf(DataTypeOption::Binary, text);
    ASSERT_EQ(tables.binary_diagnostic_vect.size(), 500002u);
    // Rows 500000 and 500001 are the long line and the last one, and row 499999 is the last short
    // line. Checking them together shows that the long line neither lost its codes nor shifted its
    // neighbours.
    EXPECT_EQ(tables.snp_matrix[3][500000], 2);
    EXPECT_EQ(tables.snp_matrix[3][500001], 1);
    EXPECT_EQ(tables.snp_matrix[3][499999], 499999 % 7);
    EXPECT_EQ(tables.dimension_vect, (std::vector<std::uint16_t>{3, 3, 3, 7}));
    EXPECT_EQ(tablesOf(DataTypeOption::Binary, gzipped(text)), plain);
    // The repeated 5 puts an empty member inside the header line. The cut at 3 MiB falls among the
    // short lines, and the one at 7 MiB, byte 7,340,032, falls within the long run of spaces.
    EXPECT_EQ(tablesOf(DataTypeOption::Binary, gzippedMembers(text, {5, 5, 3u << 20, 7u << 20})),
              plain);
}

TEST_F(DataFileReaderTest, ColumnsWidenWhenALargerCodeArrivesLate) {
    // Blocks of 512 lines go into the columns packed; a code above 2 in the second block, in
    // the first line and in the last line widens its column, which keeps every code before it.
    const std::size_t subjects = 1301;  // not a multiple of 4
    // Holds the codes as they are written to the text, one column per marker, for comparison with
    // the table after reading.
    std::vector<GenotypeColumn> expected(5);
    std::string text = "T a b c d e\n";
    for (std::size_t s = 0; s < subjects; ++s) {
        const GenotypeCode base = static_cast<GenotypeCode>(s % 3);
        // Marker b has its single 3 at subject 1000, in the second block of 512. Marker c has a 5
        // in the very first line, and marker d has a 4 in the very last. Markers a and e never
        // leave the codes 0 to 2 and the missing code.
        const GenotypeCode codes[5] = {base, static_cast<GenotypeCode>(s == 1000 ? 3 : (s + 1) % 3),
                                       static_cast<GenotypeCode>(s == 0 ? 5 : s % 2),
                                       static_cast<GenotypeCode>(s == subjects - 1 ? 4 : 2),
                                       kMissingGenotype};
        text += std::to_string(s % 2);
        for (std::size_t m = 0; m < 5; ++m) {
            text += " " + std::to_string(codes[m]);
            expected[m].push_back(codes[m]);
        }
        text += "\n";
    }
    read(DataTypeOption::Binary, text);
    EXPECT_TRUE(tables.snp_matrix == expected);
    // Codes 0, 1, 2 and missing fit the packed form, so columns a and e stay packed; one larger
    // code anywhere is enough to widen a column.
    const std::vector<bool> packed = {true, false, false, false, true};
    for (std::size_t m = 0; m < 5; ++m) EXPECT_EQ(tables.snp_matrix[m].isPacked(), packed[m]) << m;
    // The late codes 3, 5 and 4 raise their dimensions to 4, 6 and 5. Marker e has nothing but
    // missing codes and still gets the dimension 1.
    EXPECT_EQ(tables.dimension_vect, (std::vector<std::uint16_t>{3, 4, 6, 5, 1}));
}

// One valid input with the data type it is read as. The name becomes part of the test's name, so
// it must be unique and made of letters and digits; traits matters for multi-trait files.
struct GoodFile {
    const char* name;
    DataTypeOption type;
    std::string content;
    std::uint16_t traits = 0;
};

class CompressedDataFile : public DataFileReaderTest,
                           public ::testing::WithParamInterface<GoodFile> {};

TEST_P(CompressedDataFile, ReadsAsThePlainFile) {
    const GoodFile& file = GetParam();
    // The plain read sets the reference, and the compressed reads must then give the same
    // description, so what the tables should hold is left to the tests above.
    const std::string plain = tablesOf(file.type, file.content, file.traits);
    EXPECT_EQ(tablesOf(file.type, gzipped(file.content), file.traits), plain);
    // Members cut anywhere, inside a line or a carriage return and line feed, and an empty one.
    const std::size_t size = file.content.size();
    // The four lists give an empty first member, two cuts at the middle with an empty member
    // between them, a last member of a single byte, and an empty last member. The contents need at
    // least two bytes for the offsets to ascend.
    for (const std::vector<std::size_t>& cuts :
         {std::vector<std::size_t>{0}, {1, size / 2, size / 2}, {size - 1}, {size}}) {
        EXPECT_EQ(tablesOf(file.type, gzippedMembers(file.content, cuts), file.traits), plain);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataTypes, CompressedDataFile,
    ::testing::Values(
        GoodFile{"Binary", DataTypeOption::Binary,
                 "  T   s1 s2  s3 \n1 0  1 -9\n\nNA x y z\n  2 2 -9 0  \n01 1 0 -9"},
        GoodFile{"Continuous", DataTypeOption::Continuous, "y a\n1.5 0\nNA 1\n-2e-1 2\n"},
        GoodFile{"Survival", DataTypeOption::Survival,
                 "time status a b\n5 1 0 1\n2 0 1 1\nNA 1 2 2\n5 0 2 0\n1 2 1 2\n"},
        GoodFile{"MultiTraits", DataTypeOption::Multi, "t1 t2 t3 a\n1 2 3 0\n4 NA 6 1\n7 8 9 1\n",
                 3},
        GoodFile{"WindowsLineEnds", DataTypeOption::Continuous,
                 "y a b\r\n1.5 0 1\r\n\r\nNA 1 1\r\n-2 2 -9\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataFileReaderTest, UnreadableFile) {
    // Replaces the path from SetUp and calls the reader directly, because the read helper would
    // create the file first. This message carries neither a file name nor a line.
    settings.inFile = "/nonexistent/zovek/data.txt";
    settings.dataTypeOption = DataTypeOption::Binary;
    try {
        readInputFile();
        FAIL() << "no error";
    } catch (const ZovekError& e) {
        EXPECT_STREQ(e.what(), "Unable to open the input file");
        EXPECT_EQ(e.status(), 255);
    }
}

// One refused input with its exact message, in which FILE stands for the path as errorOf writes
// it.
struct BadFile {
    const char* name;
    DataTypeOption type;
    std::string content;
    std::string message;
    std::uint16_t traits = 0;
    /// The gzip-compressed content gives the same message (it is not compressed already).
    bool compressedToo = true;
};

class DataFileReaderErrors : public DataFileReaderTest,
                             public ::testing::WithParamInterface<BadFile> {};

TEST_P(DataFileReaderErrors, RefusedWithFileLineAndFault) {
    const BadFile& file = GetParam();
    EXPECT_EQ(errorOf(file.type, file.content, file.traits), file.message);
    // The second read shows that the line number counts lines of the decompressed text. Contents
    // that are gzip data already are left out, since packing them again would hide the damage they
    // are meant to show.
    if (file.compressedToo) {
        EXPECT_EQ(errorOf(file.type, gzipped(file.content), file.traits), file.message);
    }
}

const std::string kAt3 = "ERROR! In the input file FILE, line 3: ";
const std::string kEndsEarly = ": the gzip-compressed text ends early (the file is truncated)";
const std::string kValid = "T a b\n1 0 1\n0 1 2\n";  // three lines

/// `lines` valid subject lines after the header of two markers, then `last`.
std::string afterValidLines(int lines, const std::string& last) {
    std::string text = "T a b\n";
    for (int s = 0; s < lines; ++s) {
        text += std::to_string(s % 2) + " 0 " + std::to_string(s % 3) + "\n";
    }
    return text + last;
}

// The cases also fix which fault wins when a line has several: the field count comes before the
// genotype fields, and the trait before the code. Long fields are quoted in part: 4 control or
// non-ASCII bytes and 50 sevens come back as the 4 escaped bytes, 36 sevens and an ellipsis, which
// is 40 bytes of the field.
INSTANTIATE_TEST_SUITE_P(
    Malformed, DataFileReaderErrors,
    ::testing::Values(
        BadFile{"TooFewGenotypes", DataTypeOption::Binary, "T a b\n1 0 1\n0 1\n",
                kAt3 + "1 genotype fields where the header names 2 markers"},
        BadFile{"TooManyGenotypes", DataTypeOption::Binary, "T a b\n1 0 1\n0 1 1 1\n",
                kAt3 + "3 genotype fields where the header names 2 markers"},
        BadFile{"HeaderWithoutTraits", DataTypeOption::Survival, "time\n",
                "ERROR! In the input file FILE, line 1: the header holds 1 column names but the "
                "trait needs 2"},
        BadFile{"MultiHeaderWithoutTraits", DataTypeOption::Multi, "t1 t2\n",
                "ERROR! In the input file FILE, line 1: the header holds 2 column names but the "
                "trait needs 3",
                3},
        BadFile{"SurvivalWithoutStatus", DataTypeOption::Survival, "t s a\n1 0 0\n4\n",
                kAt3 + "1 trait fields where 2 are needed"},
        BadFile{"MultiMissingTraits", DataTypeOption::Multi, "t1 t2 t3 a\n1 2 3 0\n1 2\n",
                kAt3 + "2 trait fields where 3 are needed", 3},
        BadFile{"OnlySpaces", DataTypeOption::Binary, "T a\n1 0\n   \n",
                kAt3 + "the line holds only spaces"},
        BadFile{"TrailingText", DataTypeOption::Binary, "T a\n1 0\n0 1x\n",
                kAt3 + "the genotype field \"1x\" is not an integer between -32768 and 32767"},
        BadFile{"RealGenotype", DataTypeOption::Binary, "T a\n1 0\n0 1.5\n",
                kAt3 + "the genotype field \"1.5\" is not an integer between -32768 and 32767"},
        BadFile{"GenotypeOutOfRange", DataTypeOption::Binary, "T a\n1 0\n0 32768\n",
                kAt3 + "the genotype field \"32768\" is not an integer between -32768 and 32767"},
        BadFile{"NegativeCode", DataTypeOption::Binary, "T a\n1 0\n0 -1\n",
                kAt3 + "the genotype code -1 of marker a is negative; only -9 marks a missing "
                       "genotype"},
        BadFile{"CodeAboveTheBound", DataTypeOption::Binary, "T a\n1 0\n0 30000\n",
                kAt3 + "the genotype code 30000 of marker a is above 254, the largest code zovek "
                       "accepts"},
        BadFile{"BinaryTraitNegative", DataTypeOption::Binary, "T a\n1 0\n-1 0\n",
                kAt3 + "the trait field \"-1\" is not an integer between 0 and 65535"},
        BadFile{"BinaryTraitTooLarge", DataTypeOption::Binary, "T a\n1 0\n65536 0\n",
                kAt3 + "the trait field \"65536\" is not an integer between 0 and 65535"},
        BadFile{"ContinuousNotNumber", DataTypeOption::Continuous, "y a\n1 0\n2.5x 0\n",
                kAt3 + "the trait field \"2.5x\" is not a real number"},
        BadFile{"ContinuousNan", DataTypeOption::Continuous, "y a\n1 0\nnan 0\n",
                kAt3 + "the trait field \"nan\" is not a real number"},
        BadFile{"SurvivalTime", DataTypeOption::Survival, "t s a\n1 0 0\nsoon 1 0\n",
                kAt3 + "the time field \"soon\" is not a real number"},
        // strtod reads these, but they are not the text of a decimal real.
        BadFile{"HexadecimalTrait", DataTypeOption::Continuous, "y a\n1 0\n0x1 0\n",
                kAt3 + "the trait field \"0x1\" is not a real number"},
        BadFile{"HexadecimalTime", DataTypeOption::Survival, "t s a\n1 0 0\n0X1p3 1 0\n",
                kAt3 + "the time field \"0X1p3\" is not a real number"},
        BadFile{"HexadecimalMultiTrait", DataTypeOption::Multi, "t1 t2 a\n1 2 0\n1 -0x.8 0\n",
                kAt3 + "the trait field \"-0x.8\" is not a real number", 2},
        BadFile{"Infinity", DataTypeOption::Continuous, "y a\n1 0\ninfinity 0\n",
                kAt3 + "the trait field \"infinity\" is not a real number"},
        BadFile{"Overflow", DataTypeOption::Continuous, "y a\n1 0\n1e999 0\n",
                kAt3 + "the trait field \"1e999\" is not a real number"},
        // A carriage return ending the line is dropped; anywhere else it stays in its field.
        BadFile{"InnerCarriageReturn", DataTypeOption::Binary, "T a b\r\n1 0 1\r\n0 1\r 0\r\n",
                kAt3 + "the genotype field \"1\\r\" is not an integer between -32768 and 32767"},
        BadFile{"ControlBytesAndLongFields", DataTypeOption::Continuous,
                "y a\n1 0\n\x01\x7f\xc3\xa9" + std::string(50, '7') + " 0\n",
                kAt3 + "the trait field \"\\x01\\x7f\\xc3\\xa9" + std::string(36, '7') +
                    "\u2026\" is not a real number"},
        BadFile{"CodeAboveTheBoundByOne", DataTypeOption::Binary, "T a\n1 0\n0 255\n",
                kAt3 + "the genotype code 255 of marker a is above 254, the largest code zovek "
                       "accepts"},
        // The field count is checked before any genotype field.
        BadFile{"TooManyGenotypesWithANegativeCode", DataTypeOption::Binary,
                "T a b\n1 0 1\n0 -1 1 1\n",
                kAt3 + "3 genotype fields where the header names 2 markers"},
        BadFile{"TooFewGenotypesWithTrailingText", DataTypeOption::Binary, "T a b\n1 0 1\n0 1x\n",
                kAt3 + "1 genotype fields where the header names 2 markers"},
        BadFile{"TraitFaultBeforeGenotypeFault", DataTypeOption::Binary, "T a\n1 0\nx -1\n",
                kAt3 + "the trait field \"x\" is not an integer between 0 and 65535"},
        // Faults after many lines that were read ahead of the tables keep their own line.
        BadFile{"NegativeCodeAfterManyLines", DataTypeOption::Binary,
                afterValidLines(1200, "0 1 -2\n"),
                "ERROR! In the input file FILE, line 1202: the genotype code -2 of marker b is "
                "negative; only -9 marks a missing genotype"},
        BadFile{"TraitFaultAfterManyLines", DataTypeOption::Binary,
                afterValidLines(513, "2x 0 0\n"),
                "ERROR! In the input file FILE, line 515: the trait field \"2x\" is not an integer "
                "between 0 and 65535"},
        BadFile{"TabAfterManyLines", DataTypeOption::Binary, afterValidLines(700, "1 0\t1\n"),
                "ERROR! In the input file FILE, line 702: 1 genotype fields where the header names "
                "2 markers (the line holds a tab: fields are separated by spaces)"},
        // gzip-compressed files that end early or are corrupt, with the line reached.
        BadFile{"OnlyTheGzipMagic", DataTypeOption::Binary, "\x1f\x8b",
                "ERROR! In the input file FILE, line 1" + kEndsEarly, 0, false},
        BadFile{"GzipHeaderCut", DataTypeOption::Binary, "\x1f\x8b\x08\x00\n\x03",
                "ERROR! In the input file FILE, line 1" + kEndsEarly, 0, false},
        BadFile{"GzipWithoutItsData", DataTypeOption::Binary, gzipped(kValid).substr(0, 10),
                "ERROR! In the input file FILE, line 1" + kEndsEarly, 0, false},
        BadFile{"GzipWithoutItsTrailer", DataTypeOption::Binary,
                gzipped(kValid).substr(0, gzipped(kValid).size() - 8),
                "ERROR! In the input file FILE, line 4" + kEndsEarly, 0, false},
        BadFile{"SecondGzipMemberCut", DataTypeOption::Binary,
                gzipped(kValid) + gzipped("1 1 1\n").substr(0, 12),
                "ERROR! In the input file FILE, line 4" + kEndsEarly, 0, false},
        BadFile{"GzipWithAWrongCheck", DataTypeOption::Binary,
                withByte(gzipped(kValid), -8, '\x5a'),
                "ERROR! In the input file FILE, line 4: the gzip-compressed text is corrupt "
                "(incorrect data check)",
                0, false},
        BadFile{"GzipWithAnUnknownMethod", DataTypeOption::Binary,
                withByte(gzipped(kValid), 2, '\x07'),
                "ERROR! In the input file FILE, line 1: the gzip-compressed text is corrupt "
                "(unknown compression method)",
                0, false},
        BadFile{"BytesAfterTheGzipMember", DataTypeOption::Binary, gzipped(kValid) + "xyz",
                "ERROR! In the input file FILE, line 4: the gzip-compressed text is corrupt "
                "(incorrect header check)",
                0, false},
        // A malformed line before the corrupt part is refused as it is in the plain file.
        BadFile{"MalformedLineBeforeTheWrongCheck", DataTypeOption::Binary,
                withByte(gzipped("T a\n1 0\n0 1x\n1 1\n"), -8, '\x5a'),
                kAt3 + "the genotype field \"1x\" is not an integer between -32768 and 32767", 0,
                false},
        BadFile{"NoValidSubject", DataTypeOption::Binary, "T a\nNA 0\n\n",
                "ERROR! The input file FILE holds no valid subject"},
        BadFile{"EmptyFile", DataTypeOption::Binary, "",
                "ERROR! The input file FILE has no header line"}),
    [](const auto& info) { return std::string(info.param.name); });

// Resolving marker lists needs just the settings and the marker names, so these tests fill the
// names by hand and read no file.
class MarkerListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
        // The name rs2 occurs at indexes 1 and 3 to show which one a list entry picks, and "rs 3"
        // holds a space to show that list entries are split at commas alone.
        tables.snp_names = {"rs1", "rs2", "rs 3", "rs2"};
    }
    void TearDown() override {
        settings = RunSettings{};
        tables = InputTables{};
    }
};

TEST_F(MarkerListsTest, NamesResolveToFirstMatchInListOrder) {
    settings.filterParam = true;
    // The entries resolve to 1, 0 and 1. The empty entry between the two commas is dropped, the
    // repeated rs2 is kept as a second entry, and both stand for index 1, not 3.
    settings.filterList = "rs2,,rs1,rs2";
    settings.adjustFilterParam = true;
    settings.adjustFilterList = "rs 3";
    resolveMarkerLists();
    EXPECT_EQ(tables.snp_filter_vect, (std::vector<std::uint64_t>{1, 0, 1}));
    EXPECT_EQ(tables.adjust_filter_vect, (std::vector<std::uint64_t>{2}));
}

TEST_F(MarkerListsTest, UnknownNamesAreRefusedFilterListFirst) {
    settings.filterParam = true;
    // Names are compared with their case, so RS2 is unknown although rs2 exists. Both lists hold
    // an unknown name, and the message must be about the -f one.
    settings.filterList = "rs1,RS2";
    settings.adjustFilterParam = true;
    settings.adjustFilterList = "nope";
    try {
        resolveMarkerLists();
        // FAIL returns from the test, so the second half runs only when the first call was
        // refused.
        FAIL() << "no error";
    } catch (const ZovekError& e) {
        EXPECT_STREQ(e.what(),
                     "ERROR! The following column name passed to the -f option was not found: RS2");
    }
    // With the filter list switched off, the unknown name in the -a list is the first fault met.
    // Clearing the filter vector drops whatever the refused call may have put there.
    settings.filterParam = false;
    tables.snp_filter_vect.clear();
    try {
        resolveMarkerLists();
        FAIL() << "no error";
    } catch (const ZovekError& e) {
        EXPECT_STREQ(e.what(),
                     "ERROR! The following column name passed to the -a option was not found: "
                     "nope");
    }
}

}  // namespace
}  // namespace zovek
