// PLINK's missing phenotypes in both conversions, through the real binary: the individuals they
// stand for are left out, an improper binary phenotype ends the run naming its file, line,
// individual and value, and a finished conversion writes its summary on standard error while
// standard output stays empty.
#include <cstdlib>

#include "ConversionInputs.hpp"
#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

constexpr PlinkForm kForms[] = {PlinkForm::PedMap, PlinkForm::Binary};

const std::string kImproper = "\" is not 1 (unaffected), 2 (affected) or missing (0, -9, NA)";

class ConversionPhenotypes : public ZovekRun {
  protected:
    /// Empties the folder, writes the inputs "x" of `form` and converts them into data.txt and
    /// codes.txt.
    RunResult convert(PlinkForm form, const std::string& typeOption,
                      const std::vector<std::string>& phenotypes,
                      const std::vector<std::string>& markers = {"m0", "m1"},
                      const std::vector<std::string>& chromosomes = {}) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        writeInputs(dir, plinkFiles(form, "x", markers, phenotypes, chromosomes));
        return run(conversionArgs(form, "x", "data.txt", "codes.txt", typeOption));
    }

    /// Checks the conversion `r` of `form`: status 0, nothing on standard output, `summary` on
    /// standard error, `traits` in data.txt, and both files the same as those of the pedigree
    /// form of the same individuals, kept in `pedMapFiles` when `form` is that one.
    void expectConverted(const RunResult& r, PlinkForm form, const std::string& summary,
                         const std::vector<std::string>& traits, std::string& pedMapFiles) const {
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, summary);
        const std::string data = read("data.txt");
        EXPECT_EQ(dataFileTraits(data), traits);
        const std::string both = data + read("codes.txt");
        if (form == PlinkForm::PedMap) {
            pedMapFiles = both;
        } else {
            EXPECT_EQ(both, pedMapFiles);
        }
    }
};

struct PhenotypeCase {
    const char* name;
    const char* typeOption;
    std::vector<std::string> phenotypes;  ///< of i0 to i3
    std::vector<std::string> traits;      ///< of the data file
    std::string summary;                  ///< the individuals' lines
};

TEST_F(ConversionPhenotypes, MissingPhenotypesLeaveTheirIndividualsOut) {
    const std::vector<PhenotypeCase> cases = {
        {"binary 0",
         "--binary",
         {"2", "0", "1", "2"},
         {"1", "0", "1"},
         "zovek: 4 individuals read, 3 kept, 1 dropped for a missing phenotype\n"
         "zovek: 2 cases, 1 control\n"},
        {"binary -9",
         "--binary",
         {"-9", "1", "2", "1"},
         {"0", "1", "0"},
         "zovek: 4 individuals read, 3 kept, 1 dropped for a missing phenotype\n"
         "zovek: 1 case, 2 controls\n"},
        {"binary N and n",
         "--binary",
         {"NA", "nan", "2", "N"},
         {"1"},
         "zovek: 4 individuals read, 1 kept, 3 dropped for a missing phenotype\n"
         "zovek: 1 case, 0 controls\n"},
        {"binary, none missing",
         "--binary",
         {"2", "1", "1", "1"},
         {"1", "0", "0", "0"},
         "zovek: 4 individuals read, 4 kept, 0 dropped for a missing phenotype\n"
         "zovek: 1 case, 3 controls\n"},
        {"continuous 0 is a value",
         "--continuous",
         {"0", "-9", "1.5", "NA"},
         {"0", "1.5"},
         "zovek: 4 individuals read, 2 kept, 2 dropped for a missing phenotype\n"},
        {"continuous values near -9",
         "--continuous",
         {"-9.5", "-90", "-9", "nan"},
         {"-9.5", "-90"},
         "zovek: 4 individuals read, 2 kept, 2 dropped for a missing phenotype\n"},
    };
    for (const PhenotypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pedMapFiles;
        for (const PlinkForm form : kForms) {
            SCOPED_TRACE(formName(form));
            expectConverted(convert(form, c.typeOption, c.phenotypes), form,
                            c.summary + "zovek: 2 markers\n", c.traits, pedMapFiles);
        }
    }
}

// i1 and i2 are dropped for their 0 and -9: counted, their AG and GG would give m1 the codes of
// those genotypes beside that of i3's AA.
TEST_F(ConversionPhenotypes, SmallConversionWritesItsFilesAndSummary) {
    for (const PlinkForm form : kForms) {
        SCOPED_TRACE(formName(form));
        const RunResult r =
            convert(form, "--binary", {"2", "0", "-9", "1"}, {"m0", "m1", "m2"}, {"1", "MT", "0"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "zovek: 4 individuals read, 2 kept, 2 dropped for a missing phenotype\n"
                  "zovek: 1 case, 1 control\n"
                  "zovek: 3 markers, of which 2 on chromosomes other than 1-22 (MT: 1, 0: 1), "
                  "coded like autosomal markers\n");
        // i0 (affected) has AA, missing, AG and i3 (unaffected) GG, AA, missing.
        EXPECT_EQ(read("data.txt"),
                  "D m0 m1 m2 \n"
                  "1 0 -9 1 \n"
                  "0 2 0 -9 \n");
        const std::string dashes = "------------------------------\n";
        const auto line = [](const std::string& name, const char* genotype, int code) {
            return name + std::string(21 - name.size(), ' ') + genotype + "    " +
                   std::to_string(code) + "\n";
        };
        EXPECT_EQ(read("codes.txt"), line("m0", "AA", 0) + line("m0", "AG", 1) +
                                         line("m0", "GG", 2) + dashes + line("m1", "AA", 0) +
                                         dashes + line("m2", "AA", 0) + line("m2", "AG", 1) +
                                         line("m2", "GG", 2) + dashes);
    }
}

struct ChromosomeCase {
    const char* name;
    std::vector<std::string> chromosomes;  ///< one marker on each
    std::string markerLine;
};

TEST_F(ConversionPhenotypes, SummaryNamesTheMarkersOffChromosomes1To22) {
    const std::vector<ChromosomeCase> cases = {
        {"autosomes, with and without chr", {"1", "chr22", "CHR7", "22"}, "zovek: 4 markers"},
        {"PLINK's other codes",
         {"23", "X", "26", "0", "25", "MT"},
         "zovek: 6 markers, of which 6 on chromosomes other than 1-22 (23: 1, X: 1, 26: 1, 0: 1, "
         "25: 1, MT: 1), coded like autosomal markers"},
        {"one marker",
         {"MT"},
         "zovek: 1 marker, of which 1 on chromosomes other than 1-22 (MT: 1), coded like "
         "autosomal markers"},
        {"names close to an autosome",
         {"01", "chr", "223", "1", "chr0"},
         "zovek: 5 markers, of which 4 on chromosomes other than 1-22 (01: 1, chr: 1, 223: 1, "
         "chr0: 1), coded like autosomal markers"},
        {"more chromosomes than listed",
         {"X", "X", "Y", "1", "MT", "0", "25", "26", "24", "X"},
         "zovek: 10 markers, of which 9 on chromosomes other than 1-22 (X: 3, Y: 1, MT: 1, 0: 1, "
         "25: 1, 26: 1 and 1 more), coded like autosomal markers"},
    };
    for (const ChromosomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> markers;
        for (std::size_t m = 0; m < c.chromosomes.size(); ++m) {
            markers.push_back("m" + std::to_string(m));
        }
        for (const PlinkForm form : kForms) {
            SCOPED_TRACE(formName(form));
            const RunResult r =
                convert(form, "--continuous", {"1", "2", "3", "4"}, markers, c.chromosomes);
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.err,
                      "zovek: 4 individuals read, 4 kept, 0 dropped for a missing phenotype\n" +
                          c.markerLine + "\n");
        }
    }
}

struct ImproperCase {
    std::string phenotype;
    std::string quoted;
};

TEST_F(ConversionPhenotypes, ImproperBinaryPhenotypeNamesItsPlaceAndValue) {
    const std::vector<ImproperCase> cases = {
        {"3", "3"},          {"2.0", "2.0"},
        {"-1", "-1"},        {"affected", "affected"},
        {"1\x01", "1\\x01"}, {std::string(45, '1'), std::string(40, '1') + "\u2026"},
    };
    for (const ImproperCase& c : cases) {
        SCOPED_TRACE(c.quoted);
        for (const PlinkForm form : kForms) {
            SCOPED_TRACE(formName(form));
            const RunResult r = convert(form, "--binary", {"2", "NA", c.phenotype, "1"});
            const std::string file =
                form == PlinkForm::PedMap ? "ped file x.ped" : "fam file x.fam";
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, "ERROR! In the " + file +
                                 ", line 3: individual \"i2\" of family \"f\": the binary "
                                 "phenotype \"" +
                                 c.quoted + kImproper + "\n");
            EXPECT_EQ(r.err, "");
            const Args inputs = form == PlinkForm::PedMap ? Args{"x.map", "x.ped"}
                                                          : Args{"x.bed", "x.bim", "x.fam"};
            EXPECT_EQ(files(), inputs);
        }
    }
}

struct PlinkPhenotypes {
    const char* typeOption;
    std::string phenotypeFile;  ///< for plink1.9 --pheno; the individuals it leaves out get -9
    std::vector<std::string> traits;
    std::string individualLines;
};

// A fileset as plink1.9 writes it: 12 individuals, 40 markers with a few missing genotypes, the
// phenotypes of a phenotype file that leaves five individuals out (or gives them 0 or -9), and
// the last two markers moved to X and MT, which the bim and map files give as 23 and 26.
TEST_F(ConversionPhenotypes, PlinkFilesetWithMissingPhenotypesConvertsInBothForms) {
    if (std::system("command -v plink1.9 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "plink1.9 is not installed";
    }
    const std::vector<PlinkPhenotypes> cases = {
        {"--binary",
         "per0 per0 2\nper1 per1 1\nper2 per2 0\nper3 per3 2\nper5 per5 1\nper6 per6 -9\n"
         "per8 per8 2\nper9 per9 1\nper11 per11 2\n",
         {"1", "0", "1", "0", "1", "0", "1"},
         "zovek: 12 individuals read, 7 kept, 5 dropped for a missing phenotype\n"
         "zovek: 4 cases, 3 controls\n"},
        {"--continuous",
         "per0 per0 1.5\nper2 per2 0\nper3 per3 -2.25\nper5 per5 3\nper6 per6 -9\n"
         "per8 per8 12\nper9 per9 0.125\nper11 per11 7\n",
         {"1.5", "0", "-2.25", "3", "12", "0.125", "7"},
         "zovek: 12 individuals read, 7 kept, 5 dropped for a missing phenotype\n"},
    };
    for (const PlinkPhenotypes& c : cases) {
        SCOPED_TRACE(c.typeOption);
        fs::remove_all(dir);
        fs::create_directory(dir);
        write("pheno.txt", c.phenotypeFile);
        write("chromosomes.txt", "snp38 X\nsnp39 MT\n");
        const std::string plink = "cd '" + dir.string() + "' && plink1.9 --silent ";
        for (const std::string& step :
             {std::string("--dummy 12 40 0.05 --seed 7 --make-bed --out dummy"),
              std::string("--bfile dummy --pheno pheno.txt --update-chr chromosomes.txt 2 1 "
                          "--make-bed --out study"),
              std::string("--bfile study --recode --out study")}) {
            ASSERT_EQ(std::system((plink + step + " >/dev/null 2>&1").c_str()), 0) << step;
        }
        ASSERT_NE(read("study.fam").find(" -9\n"), std::string::npos) << read("study.fam");

        std::string pedMapFiles;
        for (const PlinkForm form : kForms) {
            SCOPED_TRACE(formName(form));
            expectConverted(
                run(conversionArgs(form, "study", "data.txt", "codes.txt", c.typeOption)), form,
                c.individualLines +
                    "zovek: 40 markers, of which 2 on chromosomes other than 1-22 (23: 1, 26: 1), "
                    "coded like autosomal markers\n",
                c.traits, pedMapFiles);
        }
    }
}

}  // namespace
}  // namespace zovek_test
