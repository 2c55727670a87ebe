// The data-file reader and the marker lists: format rules per data type, the tables they fill,
// and every malformed input refused with the file, the line and the fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/DataFileReader.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"

namespace zovek {
namespace {

class DataFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = ::testing::TempDir() + "zovek_reader_" + name + ".txt";
        settings.inFile = path_;
    }
    void TearDown() override {
        std::remove(path_.c_str());
        settings = RunSettings{};
        tables = InputTables{};
    }

    void read(DataTypeOption type, const std::string& content, std::uint16_t traits = 0) {
        std::ofstream(path_, std::ios::binary) << content;
        settings.dataTypeOption = type;
        settings.traitAmount = traits;
        readInputFile();
    }

    /// The message of the failed read, with the file name replaced by FILE.
    std::string errorOf(DataTypeOption type, const std::string& content, std::uint16_t traits = 0) {
        try {
            read(type, content, traits);
        } catch (const ZovekError& e) {
            EXPECT_EQ(e.status(), 255);
            std::string message = e.what();
            const auto at = message.find(path_);
            if (at != std::string::npos) message.replace(at, path_.size(), "FILE");
            return message;
        }
        return "";
    }

    std::string path_;
};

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
    EXPECT_EQ(tables.affected_amount, 2u);
    EXPECT_EQ(tables.unaffected_amount, 1u);
    ASSERT_EQ(tables.snp_matrix.size(), 3u);
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{0, 2, 1}));
    EXPECT_EQ(tables.snp_matrix[1], (GenotypeColumn{1, -9, 0}));
    EXPECT_EQ(tables.snp_matrix[2], (GenotypeColumn{-9, 0, -9}));
    EXPECT_EQ(tables.dimension_vect, (std::vector<std::uint16_t>{3, 2, 1}));
}

TEST_F(DataFileReaderTest, ContinuousAndFinalLineFeedAddsNoSubject) {
    read(DataTypeOption::Continuous, "y a\n1.5 0\nNA 1\n-2e-1 2\n");
    EXPECT_EQ(tables.continuous_diagnostic_vect, (std::vector<double>{1.5, -0.2}));
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{0, 2}));
    EXPECT_TRUE(tables.binary_diagnostic_vect.empty());
    EXPECT_EQ(tables.affected_amount + tables.unaffected_amount, 0u);
}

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
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{1, 1, 0, 0, 2}));
    EXPECT_EQ(tables.snp_matrix[1], (GenotypeColumn{2, 1, 0, 1, 0}));
}

TEST_F(DataFileReaderTest, MultiTraitRowsSkipAnyMissingTrait) {
    read(DataTypeOption::Multi, "t1 t2 t3 a\n1 2 3 0\n4 NA 6 1\n7 8 9 1\n", 3);
    const auto& m = tables.multi_diagnostic_matrix;
    ASSERT_EQ(m.rows(), 2u);
    EXPECT_EQ(m.value(1, 0), 7.0);
    EXPECT_EQ(m.value(1, 2), 9.0);
    EXPECT_EQ(tables.snp_matrix[0], (GenotypeColumn{0, 1}));
}

TEST_F(DataFileReaderTest, WindowsLineEndsReadAsLineFeeds) {
    read(DataTypeOption::Continuous, "y a b\r\n1.5 0 1\r\n\r\nNA 1 1\r\n-2 2 -9\r");
    EXPECT_EQ(tables.snp_names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tables.continuous_diagnostic_vect, (std::vector<double>{1.5, -2.0}));
    EXPECT_EQ(tables.snp_matrix[1], (GenotypeColumn{1, -9}));
}

TEST_F(DataFileReaderTest, TabsBelongToTheField) {
    EXPECT_EQ(errorOf(DataTypeOption::Binary, "T a b\n1\t0\t1\n"),
              "ERROR! In the input file FILE, line 2: the trait field \"1\\t0\\t1\" is not an "
              "integer between 0 and 65535 (the line holds a tab: fields are separated by "
              "spaces)");
}

TEST_F(DataFileReaderTest, UnreadableFile) {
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

struct BadFile {
    const char* name;
    DataTypeOption type;
    std::string content;
    std::string message;
    std::uint16_t traits = 0;
};

class DataFileReaderErrors : public DataFileReaderTest,
                             public ::testing::WithParamInterface<BadFile> {};

TEST_P(DataFileReaderErrors, RefusedWithFileLineAndFault) {
    EXPECT_EQ(errorOf(GetParam().type, GetParam().content, GetParam().traits),
              GetParam().message);
}

const std::string kAt3 = "ERROR! In the input file FILE, line 3: ";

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
        BadFile{"Compressed", DataTypeOption::Binary, "\x1f\x8b\x08\x00\n\x03",
                "ERROR! The input file FILE is gzip-compressed: decompress it first"},
        BadFile{"NoValidSubject", DataTypeOption::Binary, "T a\nNA 0\n\n",
                "ERROR! The input file FILE holds no valid subject"},
        BadFile{"EmptyFile", DataTypeOption::Binary, "",
                "ERROR! The input file FILE has no header line"}),
    [](const auto& info) { return std::string(info.param.name); });

class MarkerListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
        tables.snp_names = {"rs1", "rs2", "rs 3", "rs2"};
    }
    void TearDown() override {
        settings = RunSettings{};
        tables = InputTables{};
    }
};

TEST_F(MarkerListsTest, NamesResolveToFirstMatchInListOrder) {
    settings.filterParam = true;
    settings.filterList = "rs2,,rs1,rs2";
    settings.adjustFilterParam = true;
    settings.adjustFilterList = "rs 3";
    resolveMarkerLists();
    EXPECT_EQ(tables.snp_filter_vect, (std::vector<std::uint64_t>{1, 0, 1}));
    EXPECT_EQ(tables.adjust_filter_vect, (std::vector<std::uint64_t>{2}));
}

TEST_F(MarkerListsTest, UnknownNamesAreRefusedFilterListFirst) {
    settings.filterParam = true;
    settings.filterList = "rs1,RS2";
    settings.adjustFilterParam = true;
    settings.adjustFilterList = "nope";
    try {
        resolveMarkerLists();
        FAIL() << "no error";
    } catch (const ZovekError& e) {
        EXPECT_STREQ(e.what(),
                     "ERROR! The following column name passed to the -f option was not found: RS2");
    }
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
