// Analyses straight from a VCF or BCF file ("--vcf" with "--pheno") against the same calls
// written as a .ped and .map, converted to a data file first: the result, top and permutation
// files and the standard output must be the very same bytes, for every data type and for plain
// VCF, bgzip VCF and BCF alike. Then the refusals of bad files.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>

#include "SameAnalysis.hpp"

namespace zovek_test {
namespace {

const char* const kBcftools = "/usr/bin/bcftools";

/// One record of a test VCF: its fixed fields and the GT text of every sample.
struct Site {
    std::string chrom;
    int pos;
    std::string id;
    std::string ref;
    std::string alt;
    std::vector<std::string> calls;

    /// The marker name zovek gives the record.
    std::string name() const { return id == "." ? chrom + ":" + std::to_string(pos) : id; }
};

struct Study {
    std::vector<std::string> samples;
    std::vector<Site> sites;

    /// The VCF text; without contig lines, as many files come, unless a BCF file is to be made
    /// of it.
    std::string vcf(bool contigLines) const {
        std::string text = "##fileformat=VCFv4.2\n";
        std::vector<std::string> contigs;
        for (const Site& site : sites) {
            if (!contigLines ||
                std::find(contigs.begin(), contigs.end(), site.chrom) != contigs.end()) {
                continue;
            }
            contigs.push_back(site.chrom);
            text += "##contig=<ID=" + site.chrom + ">\n";
        }
        text +=
            "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
            "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
        for (const std::string& sample : samples) text += '\t' + sample;
        text += '\n';
        for (const Site& site : sites) {
            text += site.chrom + '\t' + std::to_string(site.pos) + '\t' + site.id + '\t' +
                    site.ref + '\t' + site.alt + "\t.\t.\t.\tGT";
            for (const std::string& call : site.calls) text += '\t' + call;
            text += '\n';
        }
        return text;
    }
};

/// The alleles of a GT text (the digits between "/" and "|", or "."), in the order written.
std::vector<std::string> allelesOf(const std::string& call) {
    std::vector<std::string> alleles(1);
    for (const char c : call) {
        if (c == '/' || c == '|') {
            alleles.emplace_back();
        } else {
            alleles.back() += c;
        }
    }
    return alleles;
}

/// The call as a .ped writes it: one letter per allele index, a haploid call as the homozygote
/// of its allele, "0 0" when an allele is missing.
std::string pedGenotype(const std::string& call) {
    std::vector<std::string> alleles = allelesOf(call);
    if (alleles.size() == 1) alleles.push_back(alleles[0]);
    std::string written;
    for (const std::string& allele : alleles) {
        if (allele == ".") return "0 0";
        written +=
            std::string(written.empty() ? "" : " ") + static_cast<char>('A' + std::stoi(allele));
    }
    return written;
}

/// The phenotype columns of the test: case/control, a quantitative trait, a survival time and
/// status, and two traits a and b.
const char* const kPhenotypeHeader = "FID IID cc qt time status a b";
enum Column { kCc, kQt, kTime, kStatus, kA, kB };

/// The phenotypes of sample k, with PLINK's missing values here and there; none for every
/// ninth sample from the sixth. The first five samples have every phenotype.
std::optional<std::vector<std::string>> phenotypesOf(std::size_t k) {
    if (k % 9 == 5) return std::nullopt;
    const auto value = [](std::size_t number, const char* fraction) {
        return std::to_string(number) + fraction;
    };
    return std::vector<std::string>{
        k % 11 == 7   ? "0"
        : k % 13 == 8 ? "-9"
        : k % 2 == 0  ? "2"
                      : "1",
        k % 10 == 6 ? "NA" : std::to_string(static_cast<int>(k * 7 % 23) - 11) + ".5",
        k % 8 == 7 ? "-9" : value(1 + k * 37 % 50, ".5"),
        k % 3 == 0 ? "0" : "1",
        std::to_string(static_cast<int>(k % 10) - 4),
        k % 6 == 5 ? "NA" : value(k * 13 % 17, ".25"),
    };
}

/// The phenotype file of the samples, in reverse order, with a subject the VCF lacks.
std::string phenotypeFile(const std::vector<std::string>& samples) {
    std::string text = std::string(kPhenotypeHeader) + "\n";
    for (std::size_t k = samples.size(); k-- > 0;) {
        const auto values = phenotypesOf(k);
        if (!values) continue;
        text += "fam" + std::to_string(k) + ' ' + samples[k];
        for (const std::string& v : *values) text += ' ' + v;
        text += '\n';
    }
    return text + "nobody nobody 2 1.5 3.5 1 1 1.25\n";
}

/// A data type with the phenotype columns it reads.
struct TraitCase {
    const char* name;
    Args options;  ///< the data type
    Args columns;  ///< "--pheno-name" and its list
    std::vector<Column> read;
};

const Args kPairs = {"--maxT",      "-d", "2", "--hlo-mode", "--one-cell-approach",
                     "--two-tests", "-m", "5", "-n",         "4"};

const std::vector<TraitCase> kTraitCases = {
    {"binary", {"--binary"}, {"--pheno-name", "cc"}, {kCc}},
    {"continuous", {"--continuous"}, {"--pheno-name", "qt"}, {kQt}},
    {"survival", {"--survival"}, {"--pheno-name", "time,status"}, {kTime, kStatus}},
    {"multi", {"--multi-traits", "-t", "2"}, {"--pheno-name", "b,a"}, {kB, kA}},
};

/// The trait fields sample k gives the analysis, as the phenotype file reads them; none when
/// the sample is left out (no phenotypes, or a missing value among those read).
std::vector<std::string> keptTraits(std::size_t k, const TraitCase& c) {
    const auto values = phenotypesOf(k);
    if (!values) return {};
    std::vector<std::string> traits;
    for (const Column column : c.read) {
        const std::string& value = (*values)[column];
        if (value == "-9" || value == "NA" || (column == kCc && value == "0")) return {};
        traits.push_back(value);
    }
    return traits;
}

/// Pseudo-random draws that do not depend on the standard library's distributions.
class Draws {
public:
    explicit Draws(unsigned seed) : engine_(seed) {}
    /// True with `percent` % chance.
    bool chance(unsigned percent) { return engine_() % 100 < percent; }
    std::string allele(unsigned percent) { return chance(percent) ? "1" : "0"; }

private:
    std::mt19937 engine_;
};

/// Forty samples and twelve records: biallelic sites of various frequencies with missing and
/// half-missing calls, phased calls, a tie of allele counts that the first allele of the first
/// call settles, a multi-allelic indel site without ID, a site whose calls are all missing, a
/// site on X with haploid calls, a monomorphic site, and a site whose first ALT is never called.
Study simulatedStudy() {
    Study study;
    const std::size_t n = 40;
    for (std::size_t k = 0; k < n; ++k) {
        study.samples.push_back("s" + std::to_string(100 + k * 7));
    }
    Draws draws(11);
    const auto biallelic = [&](const std::string& id, int pos, unsigned percent, const char* sep) {
        Site site{"1", pos, id, "A", "G", {}};
        for (std::size_t k = 0; k < n; ++k) {
            const std::string first = draws.allele(percent);
            const std::string second = draws.allele(percent);
            site.calls.push_back(draws.chance(8)   ? "./."
                                 : draws.chance(4) ? first + sep + "."
                                                   : first + sep + second);
        }
        study.sites.push_back(site);
    };
    biallelic("rs1", 100, 10, "/");
    biallelic("rs2", 200, 35, "/");
    biallelic("rs3", 300, 50, "|");
    biallelic("rs4", 400, 75, "/");

    // Heterozygotes written both ways and one homozygote of each allele: equal counts whichever
    // samples are kept, and the first call, written "1|0", makes the ALT allele the major one.
    Site tie{"1", 500, "rs5", "C", "T", {}};
    for (std::size_t k = 0; k < n; ++k) {
        tie.calls.push_back(k == 0             ? "1|0"
                            : k == 1           ? "0|0"
                            : k == 2           ? "1|1"
                            : draws.chance(50) ? "1|0"
                                               : "0|1");
    }
    study.sites.push_back(tie);

    Site indel{"2", 5000, ".", "AT", "A,ATT,ATTT", {}};
    const char* indelCalls[] = {"0/1", "2/2", "1/3", "0/0", "3/2", "1/1", "./.", "0/3", "2/1"};
    for (std::size_t k = 0; k < n; ++k) indel.calls.push_back(indelCalls[(k * 5) % 9]);
    study.sites.push_back(indel);

    Site missing{"2", 6000, "rs7", "G", "A", {}};
    const char* missingCalls[] = {"./.", ".", "0/.", ".|1"};
    for (std::size_t k = 0; k < n; ++k) missing.calls.push_back(missingCalls[k % 4]);
    study.sites.push_back(missing);

    // Males (odd samples) carry one X.
    Site onX{"X", 7000, "rs8", "T", "C", {}};
    for (std::size_t k = 0; k < n; ++k) {
        onX.calls.push_back(k % 2 == 1 ? (draws.chance(10) ? "." : draws.allele(40))
                                       : draws.allele(40) + "/" + draws.allele(40));
    }
    study.sites.push_back(onX);

    Site monomorphic{"3", 800, "rs9", "A", "C", std::vector<std::string>(n, "0/0")};
    monomorphic.calls[3] = "./.";
    study.sites.push_back(monomorphic);

    Site skippedAlt{"3", 900, "rs10", "G", "C,T", {}};
    for (std::size_t k = 0; k < n; ++k) {
        skippedAlt.calls.push_back((draws.chance(30) ? "2" : "0") + std::string("/") +
                                   (draws.chance(60) ? "2" : "0"));
    }
    study.sites.push_back(skippedAlt);

    biallelic("rs11", 1000, 20, "|");
    biallelic("rs12", 1100, 60, "/");
    return study;
}

/// `amount` ALT alleles that insert one A after another after the REF "A".
std::string indelAlts(int amount) {
    std::string alts;
    for (int a = 1; a <= amount; ++a) alts += (a == 1 ? "" : ",") + std::string(a + 1, 'A');
    return alts;
}

class VcfInput : public SameAnalysis {
protected:
    void SetUp() override {
        SameAnalysis::SetUp();
        if (!fs::exists(kBcftools)) GTEST_SKIP() << "needs bcftools to make bgzip and BCF files";
    }

    /// `vcf` (plain text) as `name` in bcftools' output type `type` ("z" bgzip, "b" BCF).
    void recompress(const std::string& vcf, const std::string& name, const char* type) {
        const RunResult r =
            runProgram(kBcftools, {"view", std::string("-O") + type, "-o", name, vcf}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    /// The reference data file `tag`.txt of the trait case: the calls of the kept samples
    /// written as a .ped and .map and converted, binary and continuous traits by the conversion
    /// itself from column 6, the others put in front of the converted genotype columns.
    std::string convertedStudy(const Study& study, const TraitCase& c, const std::string& tag) {
        const bool byConversion = c.read.size() == 1;
        std::string ped;
        std::vector<std::vector<std::string>> traits;
        for (std::size_t k = 0; k < study.samples.size(); ++k) {
            const std::vector<std::string> kept = keptTraits(k, c);
            if (kept.empty()) continue;
            traits.push_back(kept);
            ped += "fam" + std::to_string(k) + ' ' + study.samples[k] + " 0 0 1 " +
                   (byConversion ? kept[0] : "1");
            for (const Site& site : study.sites) ped += ' ' + pedGenotype(site.calls[k]);
            ped += '\n';
        }
        std::string map;
        for (const Site& site : study.sites) {
            map += site.chrom + ' ' + site.name() + " 0 " + std::to_string(site.pos) + '\n';
        }
        write(tag + ".ped", ped);
        write(tag + ".map", map);
        const std::string data = tag + ".txt";
        const RunResult r =
            run({"--plink2zovek", "-ped", tag + ".ped", "-map", tag + ".map", "-o",
                 byConversion ? data : tag + "_genotypes.txt", "-tr", tag + "_codes.txt",
                 c.options[0] == "--binary" ? "--binary" : "--continuous"});
        EXPECT_EQ(r.status, 0) << r.out;
        if (byConversion) return data;

        const auto rows = splitLines(read(tag + "_genotypes.txt"));
        EXPECT_EQ(rows.size(), traits.size() + 1);
        std::string text;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const std::vector<std::string> front =
                row == 0 ? std::vector<std::string>(c.read.size(), "trait") : traits[row - 1];
            for (const std::string& field : front) text += field + ' ';
            for (std::size_t f = 1; f < rows[row].size(); ++f) text += rows[row][f] + ' ';
            text.back() = '\n';
        }
        write(data, text);
        return data;
    }

    /// The analysis of the trait cases from the study's VCF, bgzip VCF and BCF files against
    /// the converted calls.
    void expectSameAsConverted(const Study& study, const std::string& stem,
                               const std::vector<TraitCase>& traitCases) {
        write(stem + ".vcf", study.vcf(false));
        write(stem + "_contigs.vcf", study.vcf(true));
        recompress(stem + "_contigs.vcf", stem + ".vcf.gz", "z");
        recompress(stem + "_contigs.vcf", stem + ".bcf", "b");
        write(stem + "_pheno.txt", phenotypeFile(study.samples));
        for (const TraitCase& c : traitCases) {
            const std::string tag = stem + "_" + c.name;
            const Args options = with(kPairs, c.options);
            const auto converted =
                outputs(options, {convertedStudy(study, c, tag)}, tag + "_converted");
            for (const char* extension : {".vcf", ".vcf.gz", ".bcf"}) {
                const Args input = with(with({"--pheno", stem + "_pheno.txt"}, c.columns),
                                        {"--vcf", stem + extension});
                EXPECT_EQ(outputs(options, input, tag + "_direct"), converted)
                    << c.name << ", " << extension;
            }
        }
    }
};

TEST_F(VcfInput, CallsGiveTheAnalysisOfTheirConvertedPedigree) {
    expectSameAsConverted(simulatedStudy(), "study", kTraitCases);
}

TEST_F(VcfInput, TwentyTwoCalledAllelesAreCodedLikeTheConversion) {
    // The kept samples call the REF and 20 ALT indels twice each in a chain of heterozygotes,
    // then the last ALT as a homozygote: 22 alleles of equal counts in the order of the indices,
    // and the last genotype, code 252, the largest a marker can have.
    const TraitCase& binary = kTraitCases[0];
    Study study;
    Site many{"1", 10, "many", "A", indelAlts(21), {}};
    Site two{"1", 20, "two", "C", "G", {}};
    std::size_t kept = 0;
    for (std::size_t k = 0; k < 32; ++k) {
        study.samples.push_back("t" + std::to_string(k));
        two.calls.push_back(k % 3 == 0 ? "0/1" : k % 3 == 1 ? "1/1" : "0/0");
        if (keptTraits(k, binary).empty()) {
            many.calls.push_back("5/9");
            continue;
        }
        many.calls.push_back(kept < 21
                                 ? std::to_string(kept) + "/" + std::to_string((kept + 1) % 21)
                             : kept == 21 ? "21/21"
                                          : "./.");
        ++kept;
    }
    ASSERT_GE(kept, 22u);
    study.sites = {many, two};
    expectSameAsConverted(study, "alleles", {binary});
}

TEST_F(VcfInput, TheSummaryGoesToStandardErrorAndHtslibStaysQuiet) {
    const Study study = simulatedStudy();
    write("study.vcf", study.vcf(false));
    write("pheno.txt", phenotypeFile(study.samples));
    const TraitCase& binary = kTraitCases[0];
    std::size_t kept = 0;
    std::size_t withoutPhenotype = 0;
    std::size_t haploid = 0;
    for (std::size_t k = 0; k < study.samples.size(); ++k) {
        if (!phenotypesOf(k)) ++withoutPhenotype;
        if (keptTraits(k, binary).empty()) continue;
        ++kept;
        for (const Site& site : study.sites) {
            haploid += site.calls[k].size() == 1 && site.calls[k] != ".";
        }
    }
    const RunResult r = run(with(with(kPairs, {"--binary", "--sequential", "-p", "5", "-r", "1",
                                               "--pheno", "pheno.txt", "--pheno-name", "cc"}),
                                 {"--vcf", "study.vcf"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "zovek: VCF file study.vcf, samples: 40 read, " + std::to_string(kept) +
                         " kept, " + std::to_string(withoutPhenotype) + " without a phenotype, " +
                         std::to_string(40 - kept - withoutPhenotype) +
                         " with a missing trait\n"
                         "zovek: markers (records): 12, multi-allelic: 2, haploid calls read as "
                         "homozygotes: " +
                         std::to_string(haploid) + "\n");
    EXPECT_GT(haploid, 0u);
    EXPECT_TRUE(exists("study_output.txt"));
}

/// A small VCF with the given sample columns and records, each a whole tab-separated line.
std::string smallVcf(const std::string& samples, const std::vector<std::string>& records,
                     bool declaresGt = true) {
    std::string text = "##fileformat=VCFv4.2\n##contig=<ID=1>\n";
    if (declaresGt) text += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
    text += "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n";
    text += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + samples + "\n";
    for (const std::string& record : records) text += record + "\n";
    return text;
}

TEST_F(VcfInput, BadFilesAreRefusedWithTheirPlace) {
    const std::string samples = "s1\ts2\ts3";
    const std::string good = "1\t100\trs1\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\t0/0";
    write("pheno.txt", "s1 s1 2\ns2 s2 1\ns3 s3 2\n");
    write("good.vcf", smallVcf(samples, {good, "1\t200\trs2\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\t1/1"}));
    write("notvcf.vcf", "s1 s2 s3\n0 1 2\n");
    write("empty.vcf", "");
    write("twice.vcf", smallVcf("s1\ts2\ts1", {good}));
    write("nogtheader.vcf", smallVcf(samples, {good}, false));
    write("nogt.vcf", smallVcf(samples, {good, "1\t200\trs2\tA\tG\t.\t.\t.\tDP\t3\t4\t5"}));
    write("columns.vcf", smallVcf(samples, {good, good, "1\t300\trs3\tA\tG\t.\t.\t.\tGT\t0/1"}));
    write("triploid.vcf", smallVcf(samples, {"1\t100\t.\tA\tG\t.\t.\t.\tGT\t0/1\t0/1/1\t0/0"}));
    write("allele.vcf", smallVcf(samples, {good, "1\t200\trs2\tA\tG,T\t.\t.\t.\tGT\t0/1\t3/1\t0"}));
    // Twelve samples calling 23 alleles, two each.
    std::string tooMany = "1\t100\tmany\tA\t" + indelAlts(22) + "\t.\t.\t.\tGT";
    std::string twelve;
    std::string twelvePheno;
    for (int k = 0; k < 12; ++k) {
        tooMany += '\t' + std::to_string(2 * k) + "/" + std::to_string((2 * k + 1) % 23);
        twelve += std::string(k == 0 ? "" : "\t") + "t" + std::to_string(k);
        twelvePheno += "f t" + std::to_string(k) + " 1\n";
    }
    write("toomany.vcf", smallVcf(twelve, {tooMany}));
    write("manypheno.txt", twelvePheno);
    write("nobody.txt", "x x 2\ny y 1\n");
    write("allmissing.txt", "s1 s1 -9\ns2 s2 0\ns3 s3 NA\n");
    write("twofamilies.txt", "f1 s1 2\nf2 s1 1\ns2 s2 1\n");
    write("quant.txt", "s1 s1 2.5\ns2 s2 x1\ns3 s3 1\n");

    // A bgzip file of many blocks: cut short, or with one byte of its second block changed.
    std::string large;
    for (int k = 1; k <= 4000; ++k) {
        large += "1\t" + std::to_string(k * 10) + "\trs" + std::to_string(k) +
                 "\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\t" + (k % 2 == 0 ? "0|0" : "./.");
        large += '\n';
    }
    write("large.vcf", smallVcf(samples, {}) + large);
    recompress("large.vcf", "large.vcf.gz", "z");
    recompress("large.vcf", "large.bcf", "b");
    ASSERT_GT(large.size(), 2u * 65536);  // bgzip blocks hold at most 64 KiB
    const std::string bgzip = read("large.vcf.gz");
    write("cut.vcf.gz", bgzip.substr(0, bgzip.size() / 2));
    std::string damaged = bgzip;
    damaged[damaged.size() - 200] ^= 0x55;
    write("damaged.vcf.gz", damaged);
    const std::string bcf = read("large.bcf");
    write("cut.bcf", bcf.substr(0, bcf.size() - 28));
    fs::remove(dir / "large.vcf");
    fs::remove(dir / "large.vcf.gz");
    fs::remove(dir / "large.bcf");

    const Args binary = with(kPairs, {"--binary", "--sequential", "-p", "9", "-r", "1"});
    const auto vcfRun = [&](const std::string& vcf, const std::string& pheno) {
        return with(binary, {"--pheno", pheno, "--vcf", vcf});
    };
    struct Case {
        Args args;
        std::string out;      ///< the whole standard output
        bool prefix = false;  ///< or only its start, when the rest depends on bgzip's blocks
    };
    const std::vector<Case> cases = {
        {vcfRun("none.vcf", "pheno.txt"), "ERROR! Unable to open the VCF file none.vcf\n"},
        {vcfRun("notvcf.vcf", "pheno.txt"),
         "ERROR! The file notvcf.vcf given to --vcf is not a VCF or BCF file\n"},
        {vcfRun("empty.vcf", "pheno.txt"),
         "ERROR! The file empty.vcf given to --vcf is not a VCF or BCF file\n"},
        {vcfRun("twice.vcf", "pheno.txt"),
         "ERROR! Unable to read the header of the VCF file twice.vcf\n"},
        {vcfRun("nogtheader.vcf", "pheno.txt"),
         "ERROR! The header of the VCF file nogtheader.vcf declares no GT field: zovek reads the "
         "genotype calls\n"},
        {vcfRun("nogt.vcf", "pheno.txt"),
         "ERROR! In the VCF file nogt.vcf, record 2 (1:200): it holds no GT calls\n"},
        {vcfRun("columns.vcf", "pheno.txt"),
         "ERROR! In the VCF file columns.vcf, record 3 cannot be read\n"},
        {vcfRun("triploid.vcf", "pheno.txt"),
         "ERROR! In the VCF file triploid.vcf, record 1 (1:100): the call of sample s2 has 3 "
         "alleles: zovek reads diploid and haploid calls\n"},
        {vcfRun("allele.vcf", "pheno.txt"),
         "ERROR! In the VCF file allele.vcf, record 2 (1:200): the call of sample s2 names the "
         "allele 3 but the record has 3 alleles\n"},
        {vcfRun("toomany.vcf", "manypheno.txt"),
         "ERROR! In the VCF file toomany.vcf, record 1 (1:100): 23 alleles are called, more than "
         "the 22 whose genotypes the codes 0 to 254 can number\n"},
        {vcfRun("cut.vcf.gz", "pheno.txt"),
         "ERROR! The VCF file cut.vcf.gz is truncated: the bgzip block that ends the file is "
         "missing\n"},
        {vcfRun("cut.bcf", "pheno.txt"),
         "ERROR! The VCF file cut.bcf is truncated: the bgzip block that ends the file is "
         "missing\n"},
        {vcfRun("damaged.vcf.gz", "pheno.txt"),
         "ERROR! The VCF file damaged.vcf.gz is truncated or damaged: its compressed data cannot "
         "be read after record ",
         true},
        {vcfRun("good.vcf", "none.txt"), "ERROR! Unable to open the phenotype file\n"},
        {vcfRun("good.vcf", "nobody.txt"), "ERROR! The VCF file good.vcf holds no valid subject\n"},
        {vcfRun("good.vcf", "allmissing.txt"),
         "ERROR! The VCF file good.vcf holds no valid subject\n"},
        {vcfRun("good.vcf", "twofamilies.txt"),
         "ERROR! The phenotype file twofamilies.txt lists the individual ID s1 in more than one "
         "family: a sample cannot be matched to it\n"},
        {with(with(kPairs, {"--continuous", "--sequential", "-p", "9", "-r", "1"}),
              {"--pheno", "quant.txt", "--vcf", "good.vcf"}),
         "ERROR! In the phenotype file quant.txt, individual s2: the trait field \"x1\" is not a "
         "real number\n"},
    };
    for (const Case& c : cases) {
        const auto before = files();
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 255) << c.out;
        EXPECT_EQ(c.prefix ? r.out.substr(0, c.out.size()) : r.out, c.out);
        EXPECT_EQ(files(), before) << c.out;
    }
}

}  // namespace
}  // namespace zovek_test
