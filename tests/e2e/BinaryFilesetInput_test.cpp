// Analyses straight from a PLINK binary fileset ("--bfile", with the fam file's phenotypes or
// "--pheno") against the same data converted to a data file first: the result, top and
// permutation files and the standard output must be the very same bytes, for every data type.
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "SameAnalysis.hpp"

namespace zovek_test {
namespace {

const char* const kPlink = "/usr/bin/plink1.9";

class BinaryFilesetInput : public SameAnalysis {
protected:
    void SetUp() override {
        SameAnalysis::SetUp();
        if (!fs::exists(kPlink)) GTEST_SKIP() << "needs plink1.9 to make the filesets";
    }

    /// A simulated fileset `name` of 80 individuals and 12 markers with 5% missing genotypes,
    /// case/control or quantitative phenotypes, some of them PLINK's missing values.
    void makeFileset(const std::string& name, bool quantitative) {
        Args args = {"--dummy", "80", "12", "0.05"};
        if (quantitative) args.push_back("scalar-pheno");
        args = with(args, {"--seed", "5", "--make-bed", "--out", name});
        ASSERT_EQ(runProgram(kPlink, args, dir).status, 0);
        auto fam = splitLines(read(name + ".fam"));
        std::string text;
        for (std::size_t k = 0; k < fam.size(); ++k) {
            if (k % 9 == 4) fam[k][5] = "-9";
            if (!quantitative && k % 13 == 6) fam[k][5] = "0";
            if (k % 17 == 8) fam[k][5] = "NA";
            for (const std::string& field : fam[k]) text += field + ' ';
            text.back() = '\n';
        }
        write(name + ".fam", text);
    }

    /// The conversion of fileset `name` with its fam phenotypes into `data`.
    void convert(const std::string& name, const char* type, const std::string& data) {
        const RunResult r = run({"--plink2zovek", "-bfile", name, "-o", data, "-tr", "tr.txt", type});
        ASSERT_EQ(r.status, 0) << r.out;
    }
};

const Args kPairs = {"--maxT", "-d", "2", "--hlo-mode", "--one-cell-approach", "--two-tests",
                     "-m", "5", "-n", "4"};

TEST_F(BinaryFilesetInput, FamPhenotypesGiveTheConvertedAnalysis) {
    struct Case {
        const char* type;
        bool quantitative;
    };
    for (const Case c : {Case{"--binary", false}, Case{"--continuous", true}}) {
        const std::string name = c.quantitative ? "quant" : "cc";
        makeFileset(name, c.quantitative);
        convert(name, c.type, name + ".txt");
        const Args options = with(kPairs, {c.type});
        EXPECT_EQ(outputs(options, {"--bfile", name}, name + "_direct"),
                  outputs(options, {name + ".txt"}, name + "_converted"))
            << c.type;
    }
}

TEST_F(BinaryFilesetInput, PhenotypeFileColumnsGiveTheConvertedAnalysis) {
    makeFileset("study", true);
    // Phenotypes by ID for the individuals of the fam file in another order, one of them
    // unknown, two with missing values, and survival times with their status.
    const auto fam = splitLines(read("study.fam"));
    std::string pheno = "FID IID time status a b\n";
    std::map<std::string, std::vector<std::string>> traits;  // by IID, as the data file writes
    for (std::size_t k = fam.size(); k-- > 0;) {
        if (k % 11 == 3) continue;  // not in the phenotype file: left out
        const std::string time = k % 7 == 2 ? "-9" : std::to_string(1 + (k * 37) % 50) + ".5";
        const std::string status = std::to_string(k % 3 == 0 ? 0 : 1);
        const std::string a = std::to_string(static_cast<int>(k % 10) - 4);
        const std::string b = k % 5 == 1 ? "NA" : std::to_string((k * 13) % 17) + ".25";
        pheno += fam[k][0] + ' ' + fam[k][1] + ' ' + time + ' ' + status + ' ' + a + ' ' + b + '\n';
        traits[fam[k][1]] = {time, status, a, b};
    }
    pheno += "nobody nobody 1 1 1 1\n";
    write("pheno.txt", pheno);

    // The reference: the fileset converted with the kept individuals marked by the fam file,
    // then the trait columns replaced by the phenotype file's.
    struct Case {
        Args options;
        Args names;
        std::vector<int> columns;  // of time, status, a, b
    };
    const std::vector<Case> cases = {
        {with(kPairs, {"--survival"}), {"--pheno-name", "time,status"}, {0, 1}},
        {with(kPairs, {"--multi-traits", "-t", "2"}), {"--pheno-name", "b,a"}, {3, 2}},
        {with(kPairs, {"--continuous"}), {"--pheno-name", "a"}, {2}},
        {with(kPairs, {"--continuous"}), {}, {0}},  // the first column without a name
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string tag = "case" + std::to_string(++number);
        // The trait fields of an individual the analysis keeps; none when it is left out.
        const auto keptTraits = [&](const std::vector<std::string>& line) {
            std::vector<std::string> kept;
            const auto found = traits.find(line[1]);
            if (found == traits.end()) return kept;
            for (const int column : c.columns) {
                const std::string& value = found->second[column];
                if (value == "-9" || value == "NA") return std::vector<std::string>{};
                kept.push_back(value);
            }
            return kept;
        };
        std::string markedFam;
        for (const auto& line : fam) {
            for (std::size_t f = 0; f < 5; ++f) markedFam += line[f] + ' ';
            markedFam += keptTraits(line).empty() ? "-9\n" : "1\n";
        }
        fs::copy_file(dir / "study.bed", dir / (tag + ".bed"), fs::copy_options::overwrite_existing);
        fs::copy_file(dir / "study.bim", dir / (tag + ".bim"), fs::copy_options::overwrite_existing);
        write(tag + ".fam", markedFam);
        convert(tag, "--continuous", tag + "_marked.txt");
        // The converted rows follow the fam order of the kept individuals.
        const auto rows = splitLines(read(tag + "_marked.txt"));
        std::string data;
        for (const int column : c.columns) data += "t" + std::to_string(column) + ' ';
        for (std::size_t f = 1; f < rows[0].size(); ++f) data += rows[0][f] + ' ';
        data.back() = '\n';
        std::size_t row = 1;
        for (const auto& line : fam) {
            const std::vector<std::string> kept = keptTraits(line);
            if (kept.empty()) continue;
            ASSERT_LT(row, rows.size()) << tag;
            for (const std::string& value : kept) data += value + ' ';
            for (std::size_t f = 1; f < rows[row].size(); ++f) data += rows[row][f] + ' ';
            data.back() = '\n';
            ++row;
        }
        ASSERT_EQ(row, rows.size()) << tag;
        write(tag + "_data.txt", data);
        EXPECT_EQ(outputs(c.options, with(with({"--pheno", "pheno.txt"}, c.names), {"--bfile", "study"}),
                          tag + "_direct"),
                  outputs(c.options, {tag + "_data.txt"}, tag + "_converted"))
            << tag;
    }
}

TEST_F(BinaryFilesetInput, BadFilesetsAndPhenotypesAreRefused) {
    makeFileset("study", false);
    const std::string bed = read("study.bed");
    write("short.bed", bed.substr(0, bed.size() - 1));
    fs::copy_file(dir / "study.bim", dir / "short.bim");
    fs::copy_file(dir / "study.fam", dir / "short.fam");
    write("extra.fam", read("study.fam") + "x y 0 0 1 1\n");
    fs::copy_file(dir / "study.bed", dir / "extra.bed");
    fs::copy_file(dir / "study.bim", dir / "extra.bim");
    // A named pipe in place of the bed file is refused at once, not waited on.
    ASSERT_EQ(mkfifo((dir / "pipe.bed").c_str(), 0600), 0);
    fs::copy_file(dir / "study.bim", dir / "pipe.bim");
    fs::copy_file(dir / "study.fam", dir / "pipe.fam");
    write("twice.txt", "FID IID y\nper1 per1 2\nper1 per1 1\n");
    write("unnamed.txt", "FID IID y\nper1 per1 2\n");
    write("nohead.txt", "per1 per1 2\n");
    write("badcode.txt", "per1 per1 3\n");
    const Args binary = with(kPairs, {"--binary", "--sequential", "-p", "9", "-r", "1"});
    struct Case {
        Args args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {with(binary, {"--bfile", "short"}), "ERROR! "},
        {with(binary, {"--bfile", "extra"}), "ERROR! "},
        {with(binary, {"--bfile", "pipe"}), "ERROR! Unable to read the bed file pipe.bed\n"},
        {with(binary, {"--bfile", "none"}),
         "ERROR! Unable to open the binary fileset none: none of the files none.bed, none.bim, "
         "none.fam exists\n"},
        {with(binary, {"--pheno", "twice.txt", "--bfile", "study"}),
         "ERROR! In the phenotype file twice.txt, line 3: the subject per1 per1 is listed twice "
         "(first on line 2)\n"},
        {with(binary, {"--pheno", "unnamed.txt", "--pheno-name", "z", "--bfile", "study"}),
         "ERROR! In the phenotype file unnamed.txt, line 1: the header has no column z\n"},
        {with(binary, {"--pheno", "nohead.txt", "--pheno-name", "y", "--bfile", "study"}),
         "ERROR! In the phenotype file nohead.txt, line 1: --pheno-name needs a header line "
         "\"FID IID names...\"\n"},
        {with(binary, {"--pheno", "badcode.txt", "--bfile", "study"}),
         "ERROR! In the phenotype file badcode.txt, line 1: the binary phenotype \"3\" is not 1 "
         "(unaffected), 2 (affected) or missing (0, -9, NA)\n"},
        {with(binary, {"--pheno", "unnamed.txt", "--pheno-name", "y,y", "--bfile", "study"}),
         "ERROR! The --pheno-name option names 2 columns where the trait needs 1\n"},
        {with(with(kPairs, {"--survival", "--sequential", "-p", "9", "-r", "1"}), {"--bfile", "study"}),
         "ERROR! A fam file holds one phenotype: give the survival or multi-trait phenotypes of a "
         "binary fileset with --pheno\n"},
        {with(binary, {"--bfile", "study", "-o", "x.txt", "study"}),
         "ERROR! The --bfile option takes the place of the data file: give it and its file as "
         "the last two arguments\n"},
        {with(binary, {"--pheno", "twice.txt", "data.txt"}),
         "ERROR! The --pheno option can only be used with --bfile or --vcf: a data file holds "
         "its own traits\n"},
        {with(binary, {"--pheno-name", "y", "--bfile", "study"}),
         "ERROR! The --pheno-name option can only be used with --pheno\n"},
    };
    for (const Case& c : cases) {
        const auto before = files();
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 255) << c.out;
        if (c.out == "ERROR! ") {
            EXPECT_EQ(r.out.rfind("ERROR! ", 0), 0u) << r.out;
        } else {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_EQ(files(), before) << c.out;
    }
}

TEST_F(BinaryFilesetInput, TheResultIsNamedAfterThePrefix) {
    makeFileset("study", false);
    for (const char* given : {"study", "study.bed"}) {
        const RunResult r = run(with(kPairs, {"--binary", "--sequential", "-p", "5", "-r", "2",
                                              "--bfile", given}));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(exists("study_output.txt")) << given;
        fs::remove(dir / "study_output.txt");
    }
}

/// Filesets written by the test itself: individual counts that end within a byte and within a
/// word, markers with every call missing, monomorphic ones, heterozygotes only, alleles as
/// frequent as each other, the minor allele first or second in the bim file, and random bits
/// past the last individual of a marker. With every individual kept the columns are read in
/// place from the bed file, each through its own recoding, the last one ending at the file's
/// end; with individuals dropped or reordered they are copied out.
class WrittenFileset : public SameAnalysis {
  protected:
    /// `individuals` founders alternating affected and unaffected, the sex alternating too;
    /// `withoutPhenotype` of them (every seventh from the third) with phenotype -9.
    void writeFileset(const std::string& name, std::size_t individuals,
                      std::size_t withoutPhenotype) {
        std::mt19937 generator(static_cast<unsigned>(individuals));
        std::string fam;
        std::size_t missing = 0;
        for (std::size_t k = 0; k < individuals; ++k) {
            const bool dropped = missing < withoutPhenotype && k % 7 == 3;
            missing += dropped;
            fam += "f" + std::to_string(k) + " i" + std::to_string(k) + " 0 0 " +
                   std::to_string(1 + k % 2) + " " +
                   (dropped ? "-9" : std::to_string(1 + k % 3 % 2)) + "\n";
        }
        write(name + ".fam", fam);
        // Genotype letters: '1', '2' homozygous for the bim allele of column 5 or 6, 'h'
        // heterozygous, '-' missing; "r" marks a random marker.
        const std::vector<std::string> kinds = {"r",   "-", "2",        "h",        "r",  "1",
                                                "tie", "r", "2-12h221", "1h212-11", "12", "r"};
        std::string bim;
        std::string bed = "\x6c\x1b\x01";
        for (std::size_t m = 0; m < kinds.size(); ++m) {
            bim += (m % 4 == 3 ? "X" : "1") + std::string(" rs") + std::to_string(m) + " 0 " +
                   std::to_string(100 + m) + " A G\n";
            std::string letters;
            for (std::size_t k = 0; k < individuals; ++k) {
                const std::string& kind = kinds[m];
                if (kind == "r") {
                    letters += "12h-12h1"[generator() % 8];
                } else if (kind == "tie") {
                    letters += k == 0 ? 'h' : k % 2 == 0 ? '1' : '2';  // first heterozygous
                } else {
                    letters += kind[k % kind.size()];
                }
            }
            for (std::size_t start = 0; start < individuals; start += 4) {
                // The bits past the last individual are random: they hold no genotype.
                const std::size_t held = std::min<std::size_t>(4, individuals - start);
                unsigned byte = generator() & ~((1u << (2 * held)) - 1) & 0xFFu;
                for (std::size_t k = start; k < std::min(individuals, start + 4); ++k) {
                    const char letter = letters[k];
                    const unsigned bits = letter == '1'   ? 0
                                          : letter == '-' ? 1
                                          : letter == 'h' ? 2
                                                          : 3;
                    byte |= bits << (2 * (k - start));
                }
                bed += static_cast<char>(byte);
            }
        }
        write(name + ".bim", bim);
        write(name + ".bed", bed);
    }
};

TEST_F(WrittenFileset, OddSizesAndSpecialMarkersGiveTheConvertedAnalysis) {
    struct Case {
        std::size_t individuals;
        std::size_t withoutPhenotype;
    };
    for (const Case c : {Case{61, 0}, Case{97, 0}, Case{64, 0}, Case{33, 0}, Case{70, 2}}) {
        const std::string name =
            "w" + std::to_string(c.individuals) + "_" + std::to_string(c.withoutPhenotype);
        writeFileset(name, c.individuals, c.withoutPhenotype);
        const RunResult conversion = run({"--plink2zovek", "-bfile", name, "-o", name + ".txt",
                                          "-tr", name + "_tr.txt", "--binary"});
        ASSERT_EQ(conversion.status, 0) << conversion.out;
        for (const Args& options :
             {with(kPairs, {"--binary"}),
              Args{"--maxT", "-d", "1", "--binary", "--hlo-mode", "--one-cell-approach", "--h-vs-l",
                   "-m", "3", "-n", "6"}}) {
            EXPECT_EQ(outputs(options, {"--bfile", name}, name + "_direct"),
                      outputs(options, {name + ".txt"}, name + "_converted"))
                << name;
        }
        // Survival subjects are put in the order of their times after the markers are read:
        // the packed columns follow.
        const auto fam = splitLines(read(name + ".fam"));
        const auto rows = splitLines(read(name + ".txt"));
        std::string pheno;
        std::string data = "time status";
        for (std::size_t f = 1; f < rows[0].size(); ++f) data += ' ' + rows[0][f];
        data += '\n';
        std::size_t row = 1;
        for (std::size_t k = 0; k < fam.size(); ++k) {
            if (fam[k][5] == "-9") continue;
            const std::string time = std::to_string((k * 37) % 23) + ".5";
            const std::string status = std::to_string(k % 3 == 0 ? 0 : 1);
            pheno += fam[k][0] + ' ' + fam[k][1] + ' ' + time + ' ' + status + '\n';
            data += time + ' ' + status;
            for (std::size_t f = 1; f < rows[row].size(); ++f) data += ' ' + rows[row][f];
            data += '\n';
            ++row;
        }
        write(name + "_pheno.txt", pheno);
        write(name + "_survival.txt", data);
        if (c.withoutPhenotype == 0) {
            // A quantitative trait for every individual, in the fam file's order: in place.
            std::string quantitative;
            std::string continuous = rows[0][0];
            for (std::size_t f = 1; f < rows[0].size(); ++f) continuous += ' ' + rows[0][f];
            continuous += '\n';
            for (std::size_t k = 0; k < fam.size(); ++k) {
                const std::string value =
                    std::to_string(static_cast<int>((k * 29) % 31) - 15) + ".5";  // never -9
                quantitative += fam[k][0] + ' ' + fam[k][1] + ' ' + value + '\n';
                continuous += value;
                for (std::size_t f = 1; f < rows[k + 1].size(); ++f) {
                    continuous += ' ' + rows[k + 1][f];
                }
                continuous += '\n';
            }
            write(name + "_quantitative.txt", quantitative);
            write(name + "_continuous.txt", continuous);
            const Args options = with(kPairs, {"--continuous"});
            EXPECT_EQ(outputs(options, {"--pheno", name + "_quantitative.txt", "--bfile", name},
                              name + "_continuous_direct"),
                      outputs(options, {name + "_continuous.txt"}, name + "_continuous_converted"))
                << name;
        }
        const Args survival = with(kPairs, {"--survival"});
        EXPECT_EQ(outputs(survival, {"--pheno", name + "_pheno.txt", "--bfile", name},
                          name + "_survival_direct"),
                  outputs(survival, {name + "_survival.txt"}, name + "_survival_converted"))
            << name;
    }
}

TEST_F(WrittenFileset, ABedFileCutShortDuringTheRunEndsItAsADataFault) {
    // The genotypes are read where the mapped bed file lies. Step 3 maps it, then waits for its
    // permutation file, a named pipe here; meanwhile the bed file is emptied, and the details
    // file, written at the end, reads the genotypes of the kept pairs.
    writeFileset("cut", 90, 0);
    const Args step = with(kPairs, {"--binary", "--parallel"});
    const Args fileset = {"--bfile", "cut"};
    ASSERT_EQ(run(with(with(step, {"--pstep1"}), fileset)).status, 0);
    ASSERT_EQ(run(with(with(step, {"--pstep2", "-p", "9", "-r", "1", "-p2file", "counts.txt"}),
                       fileset))
                  .status,
              0);
    const std::string counts = read("counts.txt");
    ASSERT_EQ(mkfifo((dir / "permut1.txt").c_str(), 0600), 0);
    std::thread writer([&] {
        // Waits for the run to open the pipe, at most 30 s, then cuts the bed file short.
        int pipe = -1;
        for (int tries = 0; pipe < 0 && tries < 3000; ++tries) {
            pipe = ::open((dir / "permut1.txt").c_str(), O_WRONLY | O_NONBLOCK);
            if (pipe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pipe < 0) return;
        fs::resize_file(dir / "cut.bed", 0);
        const ssize_t written = ::write(pipe, counts.data(), counts.size());
        static_cast<void>(written);
        ::close(pipe);
    });
    const RunResult r = run(with(with(step, {"--pstep3", "-p", "9", "-p3amount", "1", "-o",
                                             "result.txt", "--details", "details.txt"}),
                                 fileset));
    writer.join();
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "ERROR! The bed file cut.bed was cut short while it was read\n");
    for (const std::string& name : files()) {
        EXPECT_TRUE(name.find("result") == std::string::npos &&
                    name.find("details") == std::string::npos)
            << name;
    }
}

}  // namespace
}  // namespace zovek_test
