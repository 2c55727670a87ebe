// The PLINK conversion on small pedigree and map files: the data file and the translation file
// byte for byte, the allele order checked against a second, independent coding, the converted
// file read back by the data-file reader, and every refused input with its message and no file
// left behind.
#include "convert/PlinkConvertor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "app/DataFileReader.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "TempFolder.hpp"

namespace zovek {
namespace {

namespace fs = std::filesystem;

const std::string kDashes = "------------------------------\n";

/// A translation line: the name padded to 21 characters, the alleles, four spaces, the code.
std::string traductionLine(const std::string& name, const std::string& alleles, int code) {
    return name + std::string(name.size() < 20 ? 21 - name.size() : 1, ' ') + alleles + "    " +
           std::to_string(code) + "\n";
}

/// The translation lines of one marker, codes counted from 0, and its dashes line.
std::string markerBlock(const std::string& name, const std::vector<std::string>& genotypes) {
    std::string block;
    for (std::size_t code = 0; code < genotypes.size(); ++code) {
        block += traductionLine(name, genotypes[code], static_cast<int>(code));
    }
    return block + kDashes;
}

class PlinkConvertorTest : public ::testing::Test, protected TempFolder {
protected:
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
    }
    void TearDown() override {
        settings = RunSettings{};
        tables = InputTables{};
    }

    /// Converts x.ped and x.map (each written first unless nullopt) into `dataFile` and
    /// `traductionFile`, names relative to the test's folder.
    void convert(const std::optional<std::string>& ped, const std::optional<std::string>& map,
                 DataTypeOption type, const std::string& dataFile = "out.txt",
                 const std::string& traductionFile = "tr.txt") const {
        if (ped) write("x.ped", *ped);
        if (map) write("x.map", *map);
        PlinkConvertor(path("x.ped"), path("x.map"), path(dataFile), path(traductionFile), type);
    }

    /// The message of the failed conversion with the test's folder shown as DIR; checks the
    /// status and that no file beyond the inputs is left.
    std::string errorOf(const std::optional<std::string>& ped,
                        const std::optional<std::string>& map, DataTypeOption type,
                        const std::string& dataFile = "out.txt",
                        const std::string& traductionFile = "tr.txt") {
        clear();
        std::string message = "no error";
        try {
            convert(ped, map, type, dataFile, traductionFile);
        } catch (const ZovekError& e) {
            EXPECT_EQ(e.status(), 255);
            message = e.what();
        }
        for (const std::string& name : files()) {
            EXPECT_TRUE(name == "x.ped" || name == "x.map") << "left behind: " << name;
        }
        const std::string folder = dir.string();
        for (auto at = message.find(folder); at != std::string::npos; at = message.find(folder)) {
            message.replace(at, folder.size(), "DIR");
        }
        return message;
    }

};

// Markers m1 and m2 have A as major allele, m3 has G; the three individuals dropped for their
// NA / nan / N phenotypes would make G the major allele of m1 and m2 and A that of m3 if they
// were counted. Tabs, trailing blanks, blank lines and Windows line endings are all accepted,
// and the map file has no header: its first line is marker m1.
const std::string kWorkedPed =
    "f1 i1 0 0 1 2 A A A G G G\r\n"
    "f2\ti2\t0\t0\t2\t1\tA A\tA A\tG G \r\n"
    "\r\n"
    "f3 i3 0 0 1 1 A G A A A G\t\n"
    "f4 i4 0 0 1 NA G G G G A A\n"
    "f5 i5 0 0 1 nan G G G G A A\n"
    "f6 i6 0 0 2 N G G G G A A";
const std::string kWorkedMap = "1\tm1\t0\t100\r\n\n1 m2 0 200\n  \n1 m3 0 300";

TEST_F(PlinkConvertorTest, WorkedBinaryExampleWritesBothFilesByteForByte) {
    convert(kWorkedPed, kWorkedMap, DataTypeOption::Binary);
    // Phenotype 2 is affected (1), phenotype 1 unaffected (0). m1: A 5, G 1; m2: A 5, G 1;
    // m3: G 5, A 1, so i1's GG at m3 is the major homozygote, code 0.
    EXPECT_EQ(read("out.txt"),
              "D m1 m2 m3 \n"
              "1 0 1 0 \n"
              "0 0 0 0 \n"
              "0 1 0 1 \n");
    EXPECT_EQ(read("tr.txt"), markerBlock("m1", {"AA", "AG", "GG"}) +
                                  markerBlock("m2", {"AA", "AG", "GG"}) +
                                  markerBlock("m3", {"GG", "GA", "AA"}));
    EXPECT_EQ(traductionLine("m1", "AA", 0), "m1                   AA    0\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"out.txt", "tr.txt", "x.map", "x.ped"}));

    // The data file is the program's own input: the reader takes it as it is.
    settings.inFile = path("out.txt");
    settings.dataTypeOption = DataTypeOption::Binary;
    readInputFile();
    EXPECT_EQ(tables.snp_names, (std::vector<std::string>{"m1", "m2", "m3"}));
    EXPECT_EQ(tables.binary_diagnostic_vect, (std::vector<std::uint16_t>{1, 0, 0}));
    EXPECT_EQ(tables.snp_matrix, (std::vector<GenotypeColumn>{{0, 0, 1}, {1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(tables.dimension_vect, (std::vector<std::uint16_t>{2, 2, 2}));
}

TEST_F(PlinkConvertorTest, ContinuousTiesMissingAllelesAndThreeAlleleMarker) {
    const std::string name20 = "rs_twenty_chars_0001";  // 20 characters: exactly one space
    convert(
        "a 1 0 0 1 0    T C  A C  0 A  0 0\n"
        "a 2 0 0 2 1.5  C T  G G  C C  0 0\n"
        "a 3 0 0 1 NA   C C  C C  A A  C C\n"
        "a 4 0 0 1 0.25 0 0  G A  A 0  0 0\n"
        "a 5 0 0 1 nan  C C  C C  A A  C C\n"
        "a 6 0 0 1 -9   C C  C C  A A  C C\n",
        "1 tie 0 1\n1 tri 0 2\n1 " + name20 + " 0 3\n1 none 0 4\n", DataTypeOption::Continuous);
    // tie: T 2, C 2 and T met first, so TT 0, TC 1, CC 2; both TC and CT are code 1.
    // tri: G 3, A 2, C 1: GG 0, GA 1, GC 2, AA 3, AC 4, CC 5.
    // name20: "0 A" and "A 0" are missing and count no A, leaving C as the only allele.
    // none: no allele observed, no code. The 0 phenotype is a value; NA, nan and -9 drop the
    // line, whose genotypes would change every marker's major allele if they were counted.
    EXPECT_EQ(read("out.txt"), "D tie tri " + name20 +
                                   " none \n"
                                   "0 1 4 -9 -9 \n"
                                   "1.5 1 0 0 -9 \n"
                                   "0.25 -9 1 -9 -9 \n");
    EXPECT_EQ(read("tr.txt"), markerBlock("tie", {"TT", "TC", "CC"}) +
                                  markerBlock("tri", {"GG", "GA", "GC", "AA", "AC", "CC"}) +
                                  name20 + " CC    0\n" + kDashes + markerBlock("none", {}));
}

TEST_F(PlinkConvertorTest, EmptyPedigreeGivesHeaderOnlyWhenTheMapIsEmptyToo) {
    convert("\n", "\r\n", DataTypeOption::Binary);
    EXPECT_EQ(read("out.txt"), "D \n");
    EXPECT_EQ(read("tr.txt"), "");
}

/// Independent coding of one marker: counts and first-occurrence ranks in maps, ordered by
/// (count down, first occurrence up), and the code of (p, q), p <= q, as the number of pairs
/// listed before row p plus the offset q - p.
struct IndependentMarker {
    std::map<char, int> count;
    std::map<char, int> firstSeen;
    std::vector<char> order;

    void see(char base) {
        firstSeen.emplace(base, static_cast<int>(firstSeen.size()));
        ++count[base];
    }
    void finish() {
        for (const auto& [base, amount] : count) order.push_back(base);
        std::sort(order.begin(), order.end(), [&](char a, char b) {
            return count[a] != count[b] ? count[a] > count[b] : firstSeen[a] < firstSeen[b];
        });
    }
    int code(char a, char b) const {
        const int n = static_cast<int>(order.size());
        int p = static_cast<int>(std::find(order.begin(), order.end(), a) - order.begin());
        int q = static_cast<int>(std::find(order.begin(), order.end(), b) - order.begin());
        if (p > q) std::swap(p, q);
        return p * n - p * (p - 1) / 2 + (q - p);
    }
};

TEST_F(PlinkConvertorTest, RandomPedigreeMatchesAnIndependentCoding) {
    std::mt19937 generator(20240611);
    const std::vector<std::string> alphabets = {"A", "AC", "ACG", "ACGT", "TG", "GATC"};
    const std::size_t markers = alphabets.size();
    std::vector<IndependentMarker> expected_vect(markers);
    std::vector<std::vector<std::pair<char, char>>> kept;
    std::vector<std::string> traits;
    std::string ped;
    for (int individual = 0; individual < 60; ++individual) {
        const bool dropped = generator() % 7 == 0;
        const std::string phenotype = dropped ? "NA" : std::to_string(generator() % 2 + 1);
        ped += "f " + std::to_string(individual) + " 0 0 1 " + phenotype;
        std::vector<std::pair<char, char>> genotypes;
        for (std::size_t m = 0; m < markers; ++m) {
            const std::string& alphabet = alphabets[m];
            char a = alphabet[generator() % alphabet.size()];
            char b = alphabet[generator() % alphabet.size()];
            if (generator() % 10 == 0) (generator() % 2 ? a : b) = '0';
            ped += std::string(" ") + a + " " + b;
            genotypes.emplace_back(a, b);
            if (!dropped && a != '0' && b != '0') {
                expected_vect[m].see(a);
                expected_vect[m].see(b);
            }
        }
        ped += "\n";
        if (!dropped) {
            kept.push_back(genotypes);
            traits.push_back(phenotype == "2" ? "1" : "0");
        }
    }
    std::string map;
    for (std::size_t m = 0; m < markers; ++m) map += "1 s" + std::to_string(m) + " 0 1\n";

    std::string data = "D s0 s1 s2 s3 s4 s5 \n";
    for (auto& marker : expected_vect) marker.finish();
    for (std::size_t k = 0; k < kept.size(); ++k) {
        data += traits[k] + " ";
        for (std::size_t m = 0; m < markers; ++m) {
            const auto [a, b] = kept[k][m];
            const bool missing = a == '0' || b == '0';
            data += (missing ? "-9" : std::to_string(expected_vect[m].code(a, b))) + " ";
        }
        data += "\n";
    }
    std::string traduction;
    for (std::size_t m = 0; m < markers; ++m) {
        const std::vector<char>& order = expected_vect[m].order;
        for (std::size_t p = 0; p < order.size(); ++p) {
            for (std::size_t q = p; q < order.size(); ++q) {
                traduction += traductionLine("s" + std::to_string(m), {order[p], order[q]},
                                             expected_vect[m].code(order[p], order[q]));
            }
        }
        traduction += kDashes;
    }

    convert(ped, map, DataTypeOption::Binary);
    EXPECT_EQ(read("out.txt"), data);
    EXPECT_EQ(read("tr.txt"), traduction);
}

struct RefusedConversion {
    const char* name;
    std::optional<std::string> ped;  ///< nullopt: no pedigree file
    std::optional<std::string> map;  ///< nullopt: no map file
    DataTypeOption type;
    std::string message;
};

TEST_F(PlinkConvertorTest, RefusedInputsEndWith255AndLeaveNoFile) {
    const std::string map2 = "1 a 0 1\n1 b 0 2\n";
    const std::vector<RefusedConversion> cases = {
        {"no map file", "f i 0 0 1 1 A A C C\n", std::nullopt, DataTypeOption::Binary,
         "ERROR! Unable to open the map file"},
        {"no ped file", std::nullopt, map2, DataTypeOption::Binary,
         "ERROR! Unable to open the ped file"},
        {"binary phenotype 2.0", "f i 0 0 1 1 A A C C\n\ng\tj 0 0 1 2.0 A A C C\n", map2,
         DataTypeOption::Binary,
         "ERROR! In the ped file DIR/x.ped, line 3: individual \"j\" of family \"g\": the "
         "binary phenotype \"2.0\" is not 1 (unaffected), 2 (affected) or missing (0, -9, NA)"},
        {"counts differ", "f i 0 0 1 1 A A C C\n", map2 + "1 c 0 3\n", DataTypeOption::Binary,
         "ERROR! The amount of SNPs in the ped file (2) is different than the amount of SNPs in "
         "the map file (3)"},
        {"no kept individual", "f i 0 0 1 NA A A C C\nf j 0 0 1 -9 A A C C\n", map2,
         DataTypeOption::Continuous,
         "ERROR! The amount of SNPs in the ped file (0) is different than the amount of SNPs in "
         "the map file (2)"},
        {"no kept binary individual", "f i 0 0 1 0 A A C C\nf j 0 0 1 -9 A A C C\n", map2,
         DataTypeOption::Binary,
         "ERROR! The amount of SNPs in the ped file (0) is different than the amount of SNPs in "
         "the map file (2)"},
        // Like the binary check, which runs on every line, the count check waits for the end.
        {"phenotype fault before count check", "f i 0 0 1 1 A A\nf j 0 0 1 3 A A\n", map2,
         DataTypeOption::Binary,
         "ERROR! In the ped file DIR/x.ped, line 2: individual \"j\" of family \"f\": the "
         "binary phenotype \"3\" is not 1 (unaffected), 2 (affected) or missing (0, -9, NA)"},
        {"map line of one field", "f i 0 0 1 1 A A C C\n", "1 a 0 1\n\nb\n", DataTypeOption::Binary,
         "ERROR! In the map file DIR/x.map, line 3: a marker line needs at "
         "least two fields"},
        {"five fields", "f i 0 0 1 1 A A C C\r\n\r\nf j 0 0 1\r\n", map2, DataTypeOption::Binary,
         "ERROR! In the ped file DIR/x.ped, line 3: fewer than six fields"},
        {"two-character allele", "f i 0 0 1 1 AA C C\n", map2, DataTypeOption::Binary,
         "ERROR! In the ped file DIR/x.ped, line 1: the allele field AA is longer than one "
         "character"},
        {"carriage return inside the line", "f i 0 0 1 1 A A\r C C\n", map2, DataTypeOption::Binary,
         "ERROR! In the ped file DIR/x.ped, line 1: the allele field A\r is longer than one "
         "character"},
        {"odd allele fields", "f i 0 0 1 1 A A C\n", map2, DataTypeOption::Binary,
         "ERROR! In the ped file DIR/x.ped, line 1: an odd number of allele fields"},
        {"more genotypes later", "f i 0 0 1 NA A\nf i 0 0 1 1 A A C C\n\nf j 0 0 1 1 A A C C G G\n",
         map2, DataTypeOption::Binary,
         "ERROR! In the ped file DIR/x.ped, line 4: 3 genotypes where line 2 has 2"},
        {"fewer genotypes later", "f i 0 0 1 1.5 A A C C\nf j 0 0 1 2 A A\n", map2,
         DataTypeOption::Continuous,
         "ERROR! In the ped file DIR/x.ped, line 2: 1 genotypes where line 1 has 2"},
    };
    for (const RefusedConversion& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.ped, c.map, c.type), c.message);
    }
}

// 22 alleles give 253 genotypes, codes 0 to 252, which the analysis reads; a 23rd allele would
// need codes up to 275, above the largest code the analysis accepts (found by fuzzing).
TEST_F(PlinkConvertorTest, MarkerWithMoreAllelesThanCodesIsRefused) {
    const auto pedigree = [](std::size_t alleleAmount) {
        std::string ped;
        for (std::size_t k = 0; k < alleleAmount; ++k) {
            const char allele = static_cast<char>('a' + k);
            ped += std::string("f i 0 0 1 2 A A ") + allele + ' ' + allele + '\n';
        }
        return ped;
    };
    convert(pedigree(22), "1 m1 0 1\n1 m2 0 2\n", DataTypeOption::Binary);
    settings.inFile = path("out.txt");
    settings.dataTypeOption = DataTypeOption::Binary;
    readInputFile();
    EXPECT_EQ(tables.dimension_vect, (std::vector<std::uint16_t>{1, 253}));

    EXPECT_EQ(errorOf(pedigree(23), "1 m1 0 1\n1 m2 0 2\n", DataTypeOption::Binary),
              "ERROR! The marker m2 has 23 alleles in the ped file: its genotype codes would "
              "exceed 254, the largest code zovek accepts");
}

TEST_F(PlinkConvertorTest, UnwritableOutputsAreNamedAndLeaveNoFile) {
    const std::string ped = "f i 0 0 1 1 A A\n";
    const std::string map = "1 a 0 1\n";
    EXPECT_EQ(errorOf(ped, map, DataTypeOption::Binary, "missing/out.txt"),
              "ERROR! Unable to open the file DIR/missing/out.txt for writing");
    EXPECT_EQ(errorOf(ped, map, DataTypeOption::Binary, "out.txt", "missing/tr.txt"),
              "ERROR! Unable to open the file DIR/missing/tr.txt for writing");
    EXPECT_EQ(errorOf(ped, map, DataTypeOption::Binary, "same.txt", "same.txt"),
              "ERROR! The data file and the traduction file must have different names");
}

TEST_F(PlinkConvertorTest, FolderGivenAsPedigreeFileIsUnreadable) {
    fs::create_directory(dir / "x.ped");
    try {
        convert(std::nullopt, "1 a 0 1\n", DataTypeOption::Binary);
        FAIL() << "no error";
    } catch (const ZovekError& e) {
        EXPECT_EQ(std::string(e.what()), "ERROR! Unable to read the ped file " + path("x.ped"));
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"x.map", "x.ped"}));
}

TEST_F(PlinkConvertorTest, FailedConversionKeepsEarlierOutputsUntouched) {
    // The translation file is opened under its temporary name before the data file turns out
    // unwritable: the temporary file vanishes and the earlier file stays as it was.
    write("tr.txt", "earlier\n");
    EXPECT_THROW(
        convert("f i 0 0 1 1 A A\n", "1 a 0 1\n", DataTypeOption::Binary, "missing/out.txt"),
        ZovekError);
    EXPECT_EQ(read("tr.txt"), "earlier\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"tr.txt", "x.map", "x.ped"}));

    write("out.txt", "earlier\n");
    EXPECT_THROW(convert("f i 0 0 1 1 A A\n", "1 a 0 1\n1 b 0 2\n", DataTypeOption::Binary),
                 ZovekError);
    EXPECT_EQ(read("out.txt"), "earlier\n");
}

}  // namespace
}  // namespace zovek
