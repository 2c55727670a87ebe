// The conversion of PLINK binary filesets written by the tests: a worked fileset byte for byte,
// random filesets against the text conversion of their pedigree recoding (modelled here, and
// made by plink1.9 when it is installed), and every refused fileset with its message.
#include "convert/PlinkBinaryConvertor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "convert/PlinkConvertor.hpp"
#include "TempFolder.hpp"

namespace zovek {
namespace {

namespace fs = std::filesystem;

struct Individual {
    std::string father;
    std::string mother;
    std::string phenotype;
    std::string sex = "1";
    bool missing = false;  ///< a phenotype PLINK reads as missing, left out of the conversion
};

/// A marker with one genotype letter per individual: '1' and '2' homozygous for the bim allele
/// of column 5 or 6, 'h' heterozygous, '-' missing.
struct Marker {
    std::string name;
    char allele1;
    char allele2;
    std::string genotypes;
    std::string chromosome = "1";
};

struct Fileset {
    std::vector<Individual> individuals;
    std::vector<Marker> markers;
};

std::uint8_t bedBits(char letter) {
    switch (letter) {
        case '1':
            return 0;
        case '-':
            return 1;
        case 'h':
            return 2;
        default:
            return 3;
    }
}

/// The bed file: magic, then per marker four individuals a byte from the low bits; the unused
/// pairs of a marker's last byte are filled with `padding`.
std::string bedFile(const Fileset& fileset, std::uint8_t padding) {
    std::string bed = "\x6c\x1b\x01";
    const std::size_t individuals = fileset.individuals.size();
    for (const Marker& marker : fileset.markers) {
        for (std::size_t start = 0; start < individuals; start += 4) {
            std::uint8_t byte = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::uint8_t bits =
                    start + k < individuals ? bedBits(marker.genotypes[start + k]) : padding;
                byte = static_cast<std::uint8_t>(byte | bits << (2 * k));
            }
            bed += static_cast<char>(byte);
        }
    }
    return bed;
}

std::string famLine(const Individual& individual, std::size_t k) {
    return "fam i" + std::to_string(k) + " " + individual.father + " " + individual.mother + " " +
           individual.sex + " " + individual.phenotype + "\n";
}

std::string bimFile(const Fileset& fileset) {
    std::string bim;
    for (std::size_t m = 0; m < fileset.markers.size(); ++m) {
        const Marker& marker = fileset.markers[m];
        bim += marker.chromosome + "\t" + marker.name + "\t0\t" + std::to_string(1000 + m) + "\t" +
               marker.allele1 + "\t" + marker.allele2 + "\n";
    }
    return bim;
}

/// Copies of an allele a founder's homozygote carries: two, but one for a male on X, and on Y
/// one for a male and none for anyone else.
int ploidy(const std::string& chromosome, const std::string& sex) {
    const bool male = sex == "1";
    if (chromosome == "X" || chromosome == "23") return male ? 1 : 2;
    if (chromosome == "chrY" || chromosome == "24") return male ? 1 : 0;
    return 2;
}

/// The pedigree file PLINK's recoding is expected to write, computed the plain way: homozygotes
/// as their allele twice, a heterozygote with the allele of fewer copies among the founders
/// first (column 5 first when equal), a missing genotype as "0 0".
std::string recodedPedigree(const Fileset& fileset) {
    std::vector<std::string> heterozygote_vect;
    for (const Marker& marker : fileset.markers) {
        int copies1 = 0;
        int copies2 = 0;
        for (std::size_t k = 0; k < fileset.individuals.size(); ++k) {
            const Individual& individual = fileset.individuals[k];
            if (individual.father != "0" || individual.mother != "0") continue;
            const int copies = ploidy(marker.chromosome, individual.sex);
            const char letter = marker.genotypes[k];
            copies1 += letter == '1' ? copies : letter == 'h' && copies == 2 ? 1 : 0;
            copies2 += letter == '2' ? copies : letter == 'h' && copies == 2 ? 1 : 0;
        }
        heterozygote_vect.push_back(copies1 > copies2
                                        ? std::string{marker.allele2, ' ', marker.allele1}
                                        : std::string{marker.allele1, ' ', marker.allele2});
    }
    std::string ped;
    for (std::size_t k = 0; k < fileset.individuals.size(); ++k) {
        std::string line = famLine(fileset.individuals[k], k);
        line.pop_back();
        for (std::size_t m = 0; m < fileset.markers.size(); ++m) {
            const Marker& marker = fileset.markers[m];
            switch (marker.genotypes[k]) {
                case '1':
                    line += std::string{' ', marker.allele1, ' ', marker.allele1};
                    break;
                case '2':
                    line += std::string{' ', marker.allele2, ' ', marker.allele2};
                    break;
                case 'h':
                    line += " " + heterozygote_vect[m];
                    break;
                default:
                    line += " 0 0";
            }
        }
        ped += line + "\n";
    }
    return ped;
}

/// Individuals of either or unknown sex with unknown or known parents, some dropped for one of
/// the missing phenotypes of their data type (continuous data keep 0 as a value); markers on
/// autosomes, X, Y and others with missing genotypes, a monomorphic marker now and then (bim
/// allele "0"), and few individuals, so that equally frequent alleles are common.
Fileset randomFileset(std::mt19937& generator, std::size_t individuals, std::size_t markers,
                      DataTypeOption type) {
    const bool binary = type == DataTypeOption::Binary;
    const std::vector<std::string> values =
        binary ? std::vector<std::string>{"1", "2"}
               : std::vector<std::string>{"-0.5", "2.25", "0", "12.125", "-9.5", "7"};
    const std::vector<std::string> missing =
        binary ? std::vector<std::string>{"nan", "NA", "0", "-9"}
               : std::vector<std::string>{"nan", "NA", "-9"};
    Fileset fileset;
    for (std::size_t k = 0; k < individuals; ++k) {
        Individual individual;
        individual.father = generator() % 3 == 0 ? "pa" : "0";
        individual.mother = generator() % 4 == 0 ? "ma" : "0";
        individual.sex = std::to_string(generator() % 3);
        individual.missing = generator() % 6 == 0;
        const std::vector<std::string>& phenotypes = individual.missing ? missing : values;
        individual.phenotype = phenotypes[generator() % phenotypes.size()];
        fileset.individuals.push_back(individual);
    }
    // The chromosomes follow each other in blocks, as PLINK wants them.
    const std::vector<std::vector<std::string>> chromosomes = {{"1", "X", "chrY", "MT", "XY", "2"},
                                                               {"5", "23", "24", "26", "25", "0"}};
    const std::vector<std::string>& names = chromosomes[generator() % 2];
    const std::string bases = "ACGT";
    for (std::size_t m = 0; m < markers; ++m) {
        Marker marker{"rs" + std::to_string(m), bases[generator() % 4], ' ', "",
                      names[m * names.size() / markers]};
        do marker.allele2 = bases[generator() % 4];
        while (marker.allele2 == marker.allele1);
        const bool monomorphic = generator() % 10 == 0;
        if (monomorphic) marker.allele1 = '0';
        for (std::size_t k = 0; k < individuals; ++k) {
            const char letter = "12h-"[generator() % 4];
            marker.genotypes += monomorphic && letter != '-' ? '2' : letter;
        }
        fileset.markers.push_back(marker);
    }
    return fileset;
}

class PlinkBinaryConvertorTest : public ::testing::Test, protected TempFolder {
  protected:

    void writeFileset(const std::string& prefix, const Fileset& fileset,
                      std::uint8_t padding = 0) const {
        std::string fam;
        for (std::size_t k = 0; k < fileset.individuals.size(); ++k) {
            fam += famLine(fileset.individuals[k], k);
        }
        write(prefix + ".fam", fam);
        write(prefix + ".bim", bimFile(fileset));
        write(prefix + ".bed", bedFile(fileset, padding));
    }

    /// Converts the fileset `prefix` into `prefix`.data and `prefix`.tr; returns both files.
    std::string convertBinary(const std::string& prefix, DataTypeOption type) const {
        PlinkBinaryConvertor(path(prefix), path(prefix + ".data"), path(prefix + ".tr"), type);
        return read(prefix + ".data") + read(prefix + ".tr");
    }

    /// Converts the text fileset `prefix`.ped and `prefix`.map the same way.
    std::string convertText(const std::string& prefix, DataTypeOption type) const {
        PlinkConvertor(path(prefix + ".ped"), path(prefix + ".map"), path(prefix + ".data"),
                       path(prefix + ".tr"), type);
        return read(prefix + ".data") + read(prefix + ".tr");
    }

};

std::string traductionBlock(const std::string& name, const std::vector<std::string>& genotypes) {
    std::string block;
    for (std::size_t code = 0; code < genotypes.size(); ++code) {
        block += name + std::string(21 - name.size(), ' ') + genotypes[code] + "    " +
                 std::to_string(code) + "\n";
    }
    return block + "------------------------------\n";
}

// Six individuals, so each marker's second byte holds two unused pairs (filled with the
// heterozygous bits here). i3 is dropped for its NA phenotype, i4 has parents; i1, i3 and i5
// are male, i2 and i4 female, i6 of unknown sex.
TEST_F(PlinkBinaryConvertorTest, WorkedFilesetWritesBothFilesByteForByte) {
    Fileset fileset;
    fileset.individuals = {{"0", "0", "2", "1"},   {"0", "0", "1", "2"}, {"0", "0", "NA", "1"},
                           {"pa", "ma", "2", "2"}, {"0", "0", "1", "1"}, {"0", "0", "2", "0"}};
    fileset.markers = {
        // Kept: A 5, G 3. Missing genotypes are -9.
        {"miss", 'A', 'G', "1h--12"},
        // Only C is ever seen: CC is code 0.
        {"mono", '0', 'C', "2-2222"},
        // Kept: T 3, C 3, first genotype heterozygous. The founders i1, i2, i3, i5 and i6 have
        // two TT (i2 and the dropped i3) against one CC, so PLINK writes the heterozygote "C T"
        // and C is met first. Without the dropped founder the two would be equal and T first.
        {"tie", 'T', 'C', "h11-2-"},
        // Kept: G 3, T 3, first heterozygous. Founders: one GG (i3), one TT (i2): "G T", G
        // first. Counting the GG of i4, who has parents, would have put T first.
        {"tie2", 'G', 'T', "h211--"},
        // Kept: A 3, C 3, first met as CC: C is the major allele; the heterozygote is CA.
        {"tie3", 'A', 'C', "21-h--"},
        // On X (23) the males i1, i3 and i5 carry one copy: the founders have AA twice in males
        // (2 copies) and GG once in a female (2 copies), so "A G" and A first. Two copies each
        // would have put G first. Kept: A 3, G 3.
        {"onX", 'A', 'G', "h21-1-", "23"},
        // On Y only the males count: one CC (i3) against no TT, so "T C" and T first. Counting
        // the female i2's TT would have kept "C T". Kept: C 3, T 3.
        {"onY", 'C', 'T', "h211--", "chrY"},
    };
    writeFileset("x", fileset, 2);
    EXPECT_EQ(convertBinary("x", DataTypeOption::Binary),
              "D miss mono tie tie2 tie3 onX onY \n"
              "1 0 0 1 1 0 1 1 \n"
              "0 1 -9 2 2 2 2 0 \n"
              "1 -9 0 -9 0 1 -9 2 \n"
              "0 0 0 0 -9 -9 0 -9 \n"
              "1 2 0 -9 -9 -9 -9 -9 \n" +
                  traductionBlock("miss", {"AA", "AG", "GG"}) + traductionBlock("mono", {"CC"}) +
                  traductionBlock("tie", {"CC", "CT", "TT"}) +
                  traductionBlock("tie2", {"GG", "GT", "TT"}) +
                  traductionBlock("tie3", {"CC", "CA", "AA"}) +
                  traductionBlock("onX", {"AA", "AG", "GG"}) +
                  traductionBlock("onY", {"TT", "TC", "CC"}));

    // The same pedigree recoded by hand gives the same files through the text conversion.
    write("x.ped", recodedPedigree(fileset));
    write("x.map", bimFile(fileset));
    EXPECT_EQ(convertText("x", DataTypeOption::Binary), convertBinary("x", DataTypeOption::Binary));
}

/// Markers whose kept individuals see both alleles equally often, the first genotyped one
/// heterozygous: the way PLINK writes heterozygotes decides their major allele.
int heterozygousTies(const Fileset& fileset) {
    int ties = 0;
    for (const Marker& marker : fileset.markers) {
        int balance = 0;
        char first = '-';
        for (std::size_t k = 0; k < fileset.individuals.size(); ++k) {
            const char letter = marker.genotypes[k];
            if (fileset.individuals[k].missing || letter == '-') continue;
            if (first == '-') first = letter;
            balance += letter == '1' ? 1 : letter == '2' ? -1 : 0;
        }
        ties += balance == 0 && first == 'h' && marker.allele1 != '0';
    }
    return ties;
}

struct RandomCase {
    std::size_t individuals;
    std::size_t markers;
    DataTypeOption type;
};

// More than 64 markers cross the blocks in which codes are regrouped per individual; 8
// individuals fill their last byte, 1, 6, 7, 10 and 13 do not. The long filesets put enough
// equally frequent markers on X and Y to tell their copy counts apart.
const std::vector<RandomCase> kRandomCases = {
    {7, 150, DataTypeOption::Binary},     {8, 70, DataTypeOption::Continuous},
    {13, 64, DataTypeOption::Binary},     {1, 5, DataTypeOption::Continuous},
    {6, 600, DataTypeOption::Continuous}, {10, 600, DataTypeOption::Binary},
};

class RandomFilesetTest : public PlinkBinaryConvertorTest {
  protected:
    /// Converts every random case, its unused bed bits set to `padding`, directly and through
    /// the text conversion of the pedigree and map files that `recode` writes from the fileset
    /// "r", and compares the outputs. Returns the number of markers whose major allele the
    /// heterozygote order decides.
    /// With `everyoneKept`, no individual's phenotype is missing.
    template <typename Recode>
    int compareWithRecoding(unsigned seed, std::uint8_t padding, Recode recode,
                            const std::vector<RandomCase>& cases = kRandomCases,
                            bool everyoneKept = false) const {
        std::mt19937 generator(seed);
        int ties = 0;
        for (const RandomCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.individuals) + " individuals");
            Fileset fileset = randomFileset(generator, c.individuals, c.markers, c.type);
            for (std::size_t k = 0; k < fileset.individuals.size(); ++k) {
                // The first is kept, so that the data file has a line.
                if (k > 0 && !everyoneKept) break;
                Individual& individual = fileset.individuals[k];
                individual.phenotype = c.type == DataTypeOption::Binary ? "2" : "2.25";
                individual.missing = false;
            }
            ties += heterozygousTies(fileset);
            writeFileset("r", fileset, padding);
            recode(fileset);
            EXPECT_EQ(convertBinary("r", c.type), convertText("r", c.type));
        }
        return ties;
    }
};

TEST_F(RandomFilesetTest, MatchTheTextConversionOfTheirModelledRecoding) {
    const int ties = compareWithRecoding(20250117, 3, [this](const Fileset& fileset) {
        write("r.ped", recodedPedigree(fileset));
        write("r.map", bimFile(fileset));
    });
    EXPECT_GT(ties, 10);
}

TEST_F(RandomFilesetTest, MatchTheTextConversionOfPlinkRecoding) {
    if (std::system("command -v plink1.9 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "plink1.9 is not installed: the comparison with its recoding is skipped";
    }
    const int ties = compareWithRecoding(811, 0, [this](const Fileset&) {
        const std::string command = "plink1.9 --silent --bfile " + path("r") + " --recode --out " +
                                    path("r") + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    });
    EXPECT_GT(ties, 10);
}

TEST_F(RandomFilesetTest, EveryoneKeptMatchesTheTextConversionOfTheirModelledRecoding) {
    // With every individual kept, the bed bytes are read whole words at a time: 33, 97 and 130
    // individuals end within a word, 64 and 96 on its end.
    const std::vector<RandomCase> cases = {{33, 150, DataTypeOption::Binary},
                                           {64, 100, DataTypeOption::Continuous},
                                           {96, 100, DataTypeOption::Binary},
                                           {97, 120, DataTypeOption::Binary},
                                           {130, 100, DataTypeOption::Continuous}};
    const int ties = compareWithRecoding(
        77, 2,
        [this](const Fileset& fileset) {
            write("r.ped", recodedPedigree(fileset));
            write("r.map", bimFile(fileset));
        },
        cases, true);
    EXPECT_GT(ties, 3);
}

struct RefusedFileset {
    const char* name;
    std::optional<std::string> fam;  ///< nullopt: no such file
    std::optional<std::string> bim;
    std::optional<std::string> bed;
    std::string message;
};

TEST_F(PlinkBinaryConvertorTest, RefusedFilesetsEndWith255AndLeaveNoFile) {
    const std::string fam = "f a 0 0 1 1\nf b 0 0 2 2\nf c 0 0 1 2\nf d 0 0 1 1\nf e 0 0 2 1\n";
    const std::string bim = "1 m1 0 1 A G\n1 m2 0 2 C T\n";
    const std::string magic = "\x6c\x1b\x01";
    const std::string genotypes(4, '\0');  // 2 markers of 5 individuals: 2 bytes each
    const std::vector<RefusedFileset> cases = {
        {"no bim file", fam, std::nullopt, magic + genotypes, "ERROR! Unable to open the bim file"},
        {"no fam file", std::nullopt, bim, magic + genotypes, "ERROR! Unable to open the fam file"},
        {"no bed file", fam, bim, std::nullopt, "ERROR! Unable to open the bed file"},
        {"wrong magic", fam, bim, "\x6c\x1c\x01" + genotypes,
         "ERROR! The bed file DIR/x.bed does not start with the bytes 0x6c 0x1b 0x01 of a "
         "SNP-major bed file"},
        {"shorter than the magic", fam, bim, "\x6c\x1b",
         "ERROR! The bed file DIR/x.bed does not start with the bytes 0x6c 0x1b 0x01 of a "
         "SNP-major bed file"},
        {"unknown mode", fam, bim, "\x6c\x1b\x02" + genotypes,
         "ERROR! The bed file DIR/x.bed does not start with the bytes 0x6c 0x1b 0x01 of a "
         "SNP-major bed file"},
        {"individual-major", fam, bim, std::string("\x6c\x1b\x00", 3) + genotypes,
         "ERROR! The bed file DIR/x.bed is in individual-major mode; only SNP-major bed files "
         "can be converted"},
        {"a byte short", fam, bim, magic + genotypes.substr(1),
         "ERROR! The bed file DIR/x.bed has 6 bytes where the 5 individuals of the fam file and "
         "the 2 markers of the bim file need 7"},
        {"a byte more", fam, bim, magic + genotypes + '\0',
         "ERROR! The bed file DIR/x.bed has 8 bytes where the 5 individuals of the fam file and "
         "the 2 markers of the bim file need 7"},
        // A dropped individual keeps its genotypes in the bed file: 4 kept individuals of 5 need
        // 2 bytes per marker, not 1.
        {"sized for the kept individuals", fam.substr(0, fam.rfind("1\n")) + "NA\n", bim,
         magic + std::string(2, '\0'),
         "ERROR! The bed file DIR/x.bed has 5 bytes where the 5 individuals of the fam file and "
         "the 2 markers of the bim file need 7"},
        {"fam line of five fields", "f a 0 0 1 1\r\n\r\nf b 0 0 2\r\n", bim, magic + genotypes,
         "ERROR! In the fam file DIR/x.fam, line 3: fewer than six fields"},
        {"pedigree line as fam line", "f a 0 0 1 1 A A\n", bim, magic + genotypes,
         "ERROR! In the fam file DIR/x.fam, line 1: more than six fields"},
        {"bim line of five fields", fam, "1 m1 0 1 A G\n1 m2 0 2 C\n", magic + genotypes,
         "ERROR! In the bim file DIR/x.bim, line 2: fewer than six fields"},
        {"bim line of seven fields", fam, "1 m1 0 1 A G x\n", magic + genotypes,
         "ERROR! In the bim file DIR/x.bim, line 1: more than six fields"},
        {"two-character allele", fam, "1 m1 0 1 A G\n1 m2 0 2 CT T\n", magic + genotypes,
         "ERROR! In the bim file DIR/x.bim, line 2: the allele CT is longer than one character"},
        {"binary phenotype 3", fam + "\nf\tz 0 0 1 3\n", bim, magic + genotypes,
         "ERROR! In the fam file DIR/x.fam, line 7: individual \"z\" of family \"f\": the binary "
         "phenotype \"3\" is not 1 (unaffected), 2 (affected) or missing (0, -9, NA)"},
        {"every phenotype missing", "f a 0 0 1 NA\nf b 0 0 1 nan\nf c 0 0 1 0\nf d 0 0 1 -9\n",
         bim, magic + "\0\0",
         "ERROR! The fam file DIR/x.fam holds no individual with a phenotype to convert"},
    };
    for (const RefusedFileset& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        if (c.fam) write("x.fam", *c.fam);
        if (c.bim) write("x.bim", *c.bim);
        if (c.bed) write("x.bed", *c.bed);
        std::string message = "no error";
        try {
            PlinkBinaryConvertor(path("x"), path("out.txt"), path("tr.txt"),
                                 DataTypeOption::Binary);
        } catch (const ZovekError& e) {
            EXPECT_EQ(e.status(), 255);
            message = e.what();
            EXPECT_FALSE(fs::exists(path("out.txt")) || fs::exists(path("tr.txt")));
        }
        for (auto at = message.find(dir.string()); at != std::string::npos;
             at = message.find(dir.string())) {
            message.replace(at, dir.string().size(), "DIR");
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(PlinkBinaryConvertorTest, FolderGivenAsBedFileIsUnreadable) {
    write("x.fam", "f a 0 0 1 1\n");
    write("x.bim", "1 m1 0 1 A G\n");
    fs::create_directory(dir / "x.bed");
    try {
        PlinkBinaryConvertor(path("x"), path("out.txt"), path("tr.txt"), DataTypeOption::Binary);
        FAIL() << "no error";
    } catch (const ZovekError& e) {
        EXPECT_EQ(std::string(e.what()), "ERROR! Unable to read the bed file " + path("x.bed"));
    }
}

}  // namespace
}  // namespace zovek
