// Help and version texts, grouped as the README's option reference.
#include "app/Usage.hpp"

#ifndef ZOVEK_VERSION
// Used only when the build passes no ZOVEK_VERSION of its own, since the guard lets an outside
// definition win. Such a definition must expand to a quoted string literal, because versionNumber
// turns it straight into a std::string: a bare 1.0.0 would not compile.
#define ZOVEK_VERSION "unknown"
#endif

namespace zovek {

namespace {

// The option block shared by usageText and conversionUsageText, so that both helps list the same
// conversion options. The raw literal is printed exactly as typed: its text starts right after the
// opening parenthesis, so no empty line comes first, and it ends with a line feed. Parentheses may
// appear in the text, but one directly followed by a double quote would end the literal. Returning
// std::string rather than a char pointer is what lets the callers join it to their literals with
// +.
std::string conversionOptions() {
    return R"(Conversion (after --plink2zovek):
  -ped FILE              PLINK pedigree file
  -map FILE              PLINK map file
  -bfile PREFIX          PLINK binary fileset PREFIX.bed/.bim/.fam instead of -ped and -map
                         (PREFIX.bed is accepted as PREFIX)
  -o FILE                data file to write
  -tr FILE               translation file of genotype codes to write
  --binary|--continuous  phenotype type
)";
}

}  // namespace

// Joins two literals around conversionOptions. The first ends with a single line feed, so the
// conversion heading follows as one more group without a gap; the second starts with a line feed,
// which leaves an empty line before the examples. Descriptions start after 25 characters here and
// in the shared block, so a new option must keep that width to stay aligned. Defaults such as
// 50000 for -e or 0.1 for -c are plain text, tied to no constant, and must be edited here when
// they change. By the rule given for -o, data.txt yields data_output.txt.
std::string usageText() {
    return R"(zovek: permutation-based association screening of single SNPs or SNP pairs

Usage:
  zovek OPTIONS... DATAFILE          analysis (the data file is always the last argument)
  zovek --plink2zovek OPTIONS...     PLINK .ped/.map conversion
  zovek --help | --version

Algorithm (one):
  --maxT                 step-down maxT adjusted p-values
  --minP                 step-down minP adjusted p-values
  --margP                marginal permutation p-values
Execution (one):
  --sequential           the whole analysis in one process
  --parallel             one step of a parallel maxT analysis
  --pstep1               step 1: scan, write the top file
  --pstep2               step 2: count permutations, write one permutation file
  --pstep3               step 3: sum the permutation files, write the result file
  -p1file FILE           top file (default topfile.txt)
  -p2file FILE           permutation file written by step 2
  -p3amount K            number of permutation files read by step 3
  -p3prefix TEXT         step 3 reads TEXT1.txt ... TEXTK.txt (default permut)
Data (one):
  --binary               binary trait (1 affected, other values unaffected)
  --continuous           continuous trait
  --survival             survival time and status (0 censored)
  --multi-traits         several continuous traits
  -t T                   number of traits of multi-trait data
  --bfile PREFIX         in place of DATAFILE (last two arguments): PLINK binary fileset
  --vcf FILE             in place of DATAFILE (last two arguments): VCF or BCF file
  --pheno FILE           phenotypes of --bfile or --vcf: FID IID columns... (default: the .fam)
  --pheno-name NAMES     the phenotype file's columns to read (comma-separated)
Confounders:
  --within FILE          permute the trait only within strata: FID IID label for --bfile or
                         --vcf, else one label per subject line of DATAFILE
  --covar FILE           continuous and multi-trait data: traits replaced by their residuals
                         on an intercept and covariates (FID IID names... for --bfile or --vcf,
                         else a header of names and one line per subject line of DATAFILE)
  --covar-name NAMES     the covariate file's columns to fit (comma-separated)
Scan:
  -d 1|2                 single markers or marker pairs
  -n N                   number of best markers or pairs reported
  -p P                   number of permutations
  -r SEED                seed of the random generator (default: drawn from the clock)
  -f NAMES               pairs of a listed marker with an unlisted one (comma-separated)
  -o FILE                result file (default: DATAFILE minus 4 characters + _output.txt)
  --details FILE         tab-separated details of every reported result: full-precision
                         statistic and p-value, subjects, cell labels and cell counts
  --perm-maxima FILE     maxT, sequential or step 2: the largest statistic of every permutation
  --log FILE             run log: command, folder, times, host, threads, seed, counts, files
  --verbose              diagnostics of every reported marker or pair
  --progress             progress on standard error (default when it is a terminal)
  --no-progress          no progress
Main mode (group A, one):
  --hlo-mode             label cells H/L/O, then one pooled test
  --multi-mode           binary: classical test of the genotype table
  --kiv-like-mode        binary: cells against the overall ratio, then H against L
  --traditional-mode     classical test of the genotype table
Labelling (group B, with --hlo-mode):
  --one-cell-approach    each cell tested against the rest
  --hlo-ranking          cells ranked, top and bottom target fractions are H and L
  -c CUTOFF              p-value cut-off of the per-cell tests, in (0, 1] (default 0.1)
  -h FRACTION            target fraction of the ranking, in (0, 0.5] (default 0.3)
  -m SIZE                smallest cell that is tested, at least 2 (default 10)
Final test (group C, with --hlo-mode):
  --h-vs-l               H against L
  --two-tests            H against L+O and L against H+O, the larger
Main-effect adjustment (group D, pairs, maxT):
  --adjust-codominant    adjust for co-dominant main effects
  --adjust-additive      adjust for additive main effects
  -a NAMES               adjust only for the listed markers (comma-separated)
Hypothesis (group E, with --traditional-mode):
  --association          association with the genotype table
  --epistasis            pairs: interaction beyond the main effects
  --additive             single markers, continuous: additive trend
Test (group F, with --traditional-mode):
  --score                binary: score test
  --likelihoodratio      binary: likelihood-ratio test
  --F-test               continuous: F test
  --Wald                 continuous: Wald test
Other:
  --unequal-var-t-test   continuous: Welch t-tests for the cells
  --cox-model            accepted with survival data; no effect
  -e BUCKETS             hash table buckets of the kept results (default 50000)
  --threads N            threads of the scans and permutations, at least 1 (default: one per
                         processor the process may run on)
)" + conversionOptions() + R"(
Examples:
  zovek --maxT --sequential -d 2 --binary --hlo-mode --one-cell-approach --h-vs-l -n 10 -p 999 -r 17 data.txt
  zovek --plink2zovek -ped study.ped -map study.map -o study.txt -tr study_codes.txt --binary
)";
}

// Unlike in usageText, the first literal ends with an empty line, which sets the usage forms apart
// from the shared option block. The two forms differ only in their input, -ped with -map or -bfile
// alone. They are typed by hand, so an option added to conversionOptions does not appear in them
// by itself.
std::string conversionUsageText() {
    return R"(zovek --plink2zovek: PLINK files into a zovek data file and a translation file

Usage:
  zovek --plink2zovek -ped FILE -map FILE -o FILE -tr FILE --binary|--continuous
  zovek --plink2zovek -bfile PREFIX -o FILE -tr FILE --binary|--continuous

)" + conversionOptions() + R"(
Example:
  zovek --plink2zovek -bfile study -o study.txt -tr study_codes.txt --binary
)";
}

// Gives the bare macro text, without program name or line feed, so that it can be put inside other
// text as versionText does; it is "unknown" when the build defined no version.
std::string versionNumber() { return ZOVEK_VERSION; }

// With ZOVEK_VERSION defined as "1.0.0" this gives "zovek 1.0.0" and a line feed. Like the usage
// texts it carries its own final line feed, so a caller that adds another prints an empty line.
std::string versionText() { return "zovek " + versionNumber() + "\n"; }

}  // namespace zovek
