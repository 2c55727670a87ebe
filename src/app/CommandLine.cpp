// Option scanning and the ordered checks of both command lines.
#include "app/CommandLine.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>

#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

// Turns the words of a command line into settings by looking each option up in a table: flags map
// to actions without a value, valued options to actions that receive the next argument. The
// analysis reader writes straight into the shared `settings` and keeps only the algorithm apart,
// as its return value; once the scan is over it runs checkRunSettings, which ends by calling three
// smaller checks. The conversion reader fills a struct of its own and leaves `settings` alone. A
// refusal is a thrown ZovekError, so `settings` may be half filled when the analysis reader
// throws.
const char* const kTooFewArguments = "ERROR! You passed too few arguments";

/// The options that name genotype files read in place of the data file.
const std::map<std::string, InputOption> kGenotypeFileOptions = {
    {"--bfile", InputOption::BinaryFileset},
    {"--vcf", InputOption::Vcf},
};
// Shared by isConversionCommandLine, which looks for it in first place, and by the flag table of
// the analysis reader, which refuses it, so both agree on the spelling.
const char* const kConversionOption = "--plink2zovek";

/// An integer value as the C library's atoi reads it: leading blanks, a sign, digits, the
/// rest ignored, no digits giving 0 (glibc's atoi is strtol narrowed to int).
long readLong(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
int readInteger(const std::string& text) { return static_cast<int>(readLong(text)); }

/// Stores an option's integer in a 16-bit setting. A value that does not fit would silently
/// become another one (100000 permutations running as 34464), so it ends the run instead;
/// `smallest` is the least value any run accepts, named in the message.
void storeUnsigned16(const std::string& option, const std::string& text, long smallest,
                     std::uint16_t& target) {
    // strtol stops at the limits of long when the text holds a larger number, so an oversized
    // value still lands outside the range tested next instead of wrapping into it.
    const long value = readLong(text);
    // The test is against the 16-bit range and not against `smallest`: "-n 0" is stored as 0 here,
    // and so is "-n abc", which has no digits. checkRunSettings refuses such values later, where
    // it knows which options the run needs.
    if (value < 0 || value > 65535) {
        throw ZovekError("ERROR! The " + option + " option takes a number from " +
                         std::to_string(smallest) + " to 65535; " + text + " does not fit");
    }
    // The range test above makes this narrowing exact: 65535 is the largest value that gets here.
    target = static_cast<std::uint16_t>(value);
}

// Like readLong, it ignores what follows the number and gives 0 when there is none: "0.05x" reads
// as 0.05 and "abc" as 0. It also accepts "nan" and "inf", so the range checks on its results have
// to cope with both.
double readReal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

/// Mutually exclusive option groups: once any member has been given, every further member
/// (the same option included) is refused.
struct OptionGroup {
    // The text listed in the message of a refusal; it plays no part in deciding which options
    // belong to the group. That is decided by the flag actions that call claimGroup, so a new
    // member must be added in both places.
    const char* members;
    bool set = false;
};

// Must run before the flag action stores its choice, so that a refused option leaves the first
// choice in place. With "--h-vs-l --two-tests", the first claims the group and the second throws.
void claimGroup(OptionGroup& group) {
    if (group.set) {
        throw ZovekError(std::string("ERROR! You can only use one of the following options:\n") +
                         group.members);
    }
    group.set = true;
}

// Does not return, which lets the checks below stand as a plain sequence: each may rely on the
// ones before it having passed. Messages that contain an option name or a value are built as
// strings and thrown directly instead.
void fail(const char* message) { throw ZovekError(message); }

/// Phenotypes come with the data file, from the fam file of a binary fileset, or from
/// "--pheno" for a fileset or a VCF, which holds none.
void checkPhenotypeSource() {
    // Read only: the checks judge the settings and do not fill in or correct any of them.
    const RunSettings& s = settings;
    if (!s.phenoNameList.empty() && s.phenoFile.empty())
        fail("ERROR! The --pheno-name option can only be used with --pheno");
    // A binary fileset passes with or without --pheno, because its fam file can supply the
    // phenotypes. The other two inputs are opposites: a data file must not have --pheno, and a VCF
    // must.
    switch (s.inputOption) {
        case InputOption::DataFile:
            if (!s.phenoFile.empty())
                fail("ERROR! The --pheno option can only be used with --bfile or --vcf: a data "
                     "file holds its own traits");
            break;
        case InputOption::BinaryFileset:
            break;
        case InputOption::Vcf:
            if (s.phenoFile.empty())
                fail("ERROR! A VCF file holds no phenotypes: give them with --pheno");
            break;
    }
}

/// Covariates come with their names, and adjust only the traits a linear fit suits: binary and
/// survival analyses stratify on their categorical covariates instead.
void checkConfounderOptions() {
    // Nothing here concerns --within, which is accepted for the data types that the covariate fit
    // turns away.
    const RunSettings& s = settings;
    if (!s.covarNameList.empty() && s.covarFile.empty())
        fail("ERROR! The --covar-name option can only be used with --covar");
    // From here on a covariate file was given; without one there is nothing more to check, since
    // the stray --covar-name has been refused above.
    if (s.covarFile.empty()) return;
    if (s.covarNameList.empty())
        fail("ERROR! The --covar option needs --covar-name to name the covariates of the fit");
    // ConfounderFiles::completeTables relies on this: it replaces the multi-trait matrix for
    // --multi-traits and otherwise takes the continuous trait vector, with no branch for binary or
    // survival data.
    if (s.dataTypeOption != DataTypeOption::Continuous && s.dataTypeOption != DataTypeOption::Multi)
        fail("ERROR! The --covar option is only available for --continuous and --multi-traits "
             "data: stratify a binary or survival analysis on its categorical covariates with "
             "--within");
    // Sorting brings equal names side by side, so one pass over neighbours finds a repeat:
    // "age,sex,age" becomes age, age, sex and is refused for age. Only this local list is sorted;
    // the order given by the user stays in the setting and is the one the covariates are read in.
    std::vector<std::string> names = splitFields(s.covarNameList, ",");
    std::sort(names.begin(), names.end());
    const auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice != names.end())
        throw ZovekError("ERROR! The --covar-name option names the covariate " + *twice + " twice");
}

/// The details file accompanies a result file, and the permutation maxima come from the maxT
/// permutation counts: each is refused in the runs that write no such thing.
void checkCompanionOutputs(AlgoOption algo) {
    // Runs after the algorithm, execution and step checks, so a parallel run is known to have a
    // step here.
    const RunSettings& s = settings;
    const bool parallel = s.executionOption == ExecutionOption::Parallel;
    // A sequential run passes whatever the step setting says, as the step counts only when
    // `parallel` is true. For example, --parallel --pstep2 with --details is refused.
    if (!s.detailsFile.empty() && parallel && s.parallelStepOption != ParallelStepOption::Pstep3)
        fail("ERROR! The --details option needs a run that writes the result file: a sequential "
             "run or parallel step 3");
    // The checks below are about the maxima file alone, so a run without it is done.
    if (s.permMaximaFile.empty()) return;
    if (algo != AlgoOption::MaxT)
        fail("ERROR! The --perm-maxima option is only available for the maxT algorithm");
    // Steps 1 and 3 of a parallel run are refused, while --details is refused in steps 1 and 2; a
    // parallel run can therefore have one of the two files but not both. A sequential maxT run can
    // have both.
    if (parallel && s.parallelStepOption != ParallelStepOption::Pstep2)
        fail("ERROR! The --perm-maxima option needs a run that counts the permutations: a "
             "sequential run or parallel step 2");
}

/// The checks of the run settings, in the order in which they are made.
void checkRunSettings(AlgoOption algo) {
    // The order matters in two ways: the user sees the first violation only, and later checks lean
    // on earlier ones. Moving a check up can change the message of a command line with several
    // mistakes, or expose it to a setting that is still Unset.
    const RunSettings& s = settings;
    const DataTypeOption type = s.dataTypeOption;

    if (algo == AlgoOption::Unset)
        fail("ERROR! The algorithm option is mandatory and must be either --maxT, --minP or --margP");
    if (s.executionOption == ExecutionOption::Unset)
        fail("ERROR! The type of execution option is mandatory and must be either --sequential or "
             "--parallel");
    const bool parallel = s.executionOption == ExecutionOption::Parallel;
    // A sequential run needs no step, so an Unset step is a fault only together with --parallel.
    if (parallel && s.parallelStepOption == ParallelStepOption::Unset)
        fail("ERROR! The parallel step option is mandatory and must be either --pstep1, --pstep2 or "
             "--pstep3");
    // storeUnsigned16 lets "-p3amount 0" through, and it is stopped here, because only step 3
    // depends on the amount.
    if (s.parallelStepOption == ParallelStepOption::Pstep3 && s.permFilesAmount == 0)
        fail("ERROR! The amount of parallel instances is mandatory");
    if (s.parallelStepOption == ParallelStepOption::Pstep2 && s.permFile.empty())
        fail("ERROR! The name of the permutation file of step 2 is mandatory and must be set using "
             "the -p2file option");
    // With these two checks a parallel run is known to use maxT from here on.
    if (algo == AlgoOption::MinP && parallel)
        fail("ERROR! The Min-P algorithm has no parallel implementation");
    if (algo == AlgoOption::MargP && parallel)
        fail("ERROR! The Raw-P algorithm has no parallel implementation");
    // Catches what the 16-bit range lets through, such as "-d 0", "-d 3" or a value without
    // digits. The tests further down can therefore treat "not 2" as 1.
    if (s.dimensionParam != 1 && s.dimensionParam != 2)
        fail("ERROR! The -d option for specifying the dimension is mandatory and can only be 1 or 2");
    if (s.filterParam && s.dimensionParam != 2)
        fail("ERROR! The -f option can only be used with dimension 2");
    // The -f action sets the flag and the list together, so this catches a list given as an empty
    // text; the flag is what tells that case from an option never given.
    if (s.filterParam && s.filterList.empty())
        fail("ERROR! The list of column names is mandatory when using the -f option");
    if (type == DataTypeOption::Unset)
        fail("ERROR! The data type option is mandatory and must be either --binary, --continuous, "
             "--multi-traits or --survival");
    // Together with the next check this leaves two traits or more for --multi-traits. The amount
    // is not looked at for the other data types.
    if (type == DataTypeOption::Multi && s.traitAmount == 0)
        fail("ERROR! The -t option is mandatory in the multi-traits case");
    if (type == DataTypeOption::Multi && s.traitAmount == 1)
        fail("ERROR! For single-trait data, use the --continuous option, not --multi-traits -t 1.");
    if (s.mainModeOption == MainModeOption::Unset)
        fail("ERROR! The main mode is mandatory and must be either --hlo-mode or --multi-mode or "
             "--kiv-like-mode or traditional-mode");
    // The generation and analysis options are demanded in this mode only; the other modes pass
    // without them.
    if (s.mainModeOption == MainModeOption::HloMode) {
        if (s.generationOption == GenerationOption::Unset)
            fail("ERROR! The generation option is mandatory and must be either --one-cell-approach "
                 "or --hlo-ranking");
        // The two checks that follow leave --hlo-ranking to binary and continuous data.
        const bool oneCell = s.generationOption == GenerationOption::OneCellApproach;
        if (type == DataTypeOption::Multi && !oneCell)
            fail("ERROR! The generation option can only be --one-cell-approach in the "
                 "--multi-traits case");
        if (type == DataTypeOption::Survival && !oneCell)
            fail("ERROR! The generation option can only be --one-cell-approach with survival "
                 "datasets");
        if (s.analysisOption == AnalysisOption::Unset)
            fail("ERROR! The analysis option is mandatory and must be either --h-vs-l or "
                 "--two-tests");
    }
    // Written so that NaN fails the range checks as well.
    if (!(s.pvalParam > 0.0 && s.pvalParam <= 1.0))
        fail("ERROR! The p-value cut-off parameter must be strictly positive and cannot exceed 1");
    // The upper end belongs to the range and the lower end does not: "-h 0.5" passes, "-h 0" and
    // "-h 0.6" are refused. Text without a number reads as 0 and so is refused too.
    if (!(s.targetParam > 0.0 && s.targetParam <= 0.5))
        fail("ERROR! The target fraction parameter must be strictly positive and cannot exceed "
             "0.5");
    // This check and the next leave --hlo-mode as the only mode for multi-trait and survival data,
    // once the --traditional-mode block below has refused them as well.
    if (s.mainModeOption == MainModeOption::KivLikeMode && type != DataTypeOption::Binary)
        fail("ERROR! The option --kiv-like-mode is only available for binary data");
    if (s.mainModeOption == MainModeOption::MultiMode && type != DataTypeOption::Binary)
        fail("ERROR! The option --multi-mode is only available for binary data");
    // What survives this block is narrow: binary or continuous data, --hlo-mode,
    // --one-cell-approach, dimension 2, maxT and equal variances. Code that applies the correction
    // can count on that combination.
    if (s.adjustOption != AdjustOption::Unset) {
        if (type == DataTypeOption::Multi)
            fail("ERROR! Main effects correction is not implemented for multi-traits data");
        if (type == DataTypeOption::Survival)
            fail("ERROR! Main effects correction is not implemented for survival datasets");
        // Binary data may be corrected under either analysis option; only continuous data are held
        // to --two-tests.
        if (type == DataTypeOption::Continuous && s.analysisOption != AnalysisOption::TwoTests)
            fail("ERROR! The analysis option can only be --two-tests when you perform main "
                 "effects correction on continuous data");
        if (s.mainModeOption != MainModeOption::HloMode)
            fail("ERROR! Main effect corrections can only be performed with the --hlo-mode option");
        if (s.generationOption != GenerationOption::OneCellApproach)
            fail("ERROR! Main effect corrections can only be performed with the "
                 "--one-cell-approach option");
        if (s.dimensionParam != 2)
            fail("ERROR! Main effect corrections can only be performed with dimension 2");
        if (algo != AlgoOption::MaxT)
            fail("ERROR! Main effect corrections is only implemented for the maxT algorithm");
        if (s.unequalVarParam)
            fail("ERROR! Main effect corrections is not implemented for the unequal variance "
                 "t-test");
    }
    // Kept outside the block above, since -a can be given without a correction, and that is one of
    // the two cases to refuse. The empty list is reported first when both apply.
    if (s.adjustFilterParam) {
        if (s.adjustFilterList.empty())
            fail("ERROR! The list of column names is mandatory when using the -a option");
        if (s.adjustOption == AdjustOption::Unset)
            fail("ERROR! The -a option can only be used with the --adjust-codominant or "
                 "--adjust-additive option");
    }
    // Multi-trait and survival data are turned away first, so the hypothesis and test checks below
    // need to tell only binary from continuous.
    if (s.mainModeOption == MainModeOption::TraditionalMode) {
        if (type == DataTypeOption::Multi)
            fail("ERROR! The --traditional-mode option is not implemented for multi-traits data");
        if (type == DataTypeOption::Survival)
            fail("ERROR! The --traditional-mode option is not implemented for survival datasets");
        if (s.hypothesisOption == HypothesisOption::Unset)
            fail("ERROR! The null hypothesis option is mandatory and must be either \u2013association, "
                 "--epistasis or --additive");
        // Epistasis is thus left with dimension 2 and the additive hypothesis with dimension 1,
        // while --association goes with both.
        if (s.hypothesisOption == HypothesisOption::Epistasis && s.dimensionParam == 1)
            fail("ERROR! The --epistasis option is not valid for dimension 1");
        if (s.hypothesisOption == HypothesisOption::Additive &&
            (s.dimensionParam == 2 || type == DataTypeOption::Binary))
            fail("ERROR! The --additive option is only valid for dimension 1 and continuous data");
        // The additive hypothesis may go without a test type. If one is given all the same, the
        // check for continuous data below still applies to it.
        if (s.testTypeOption == TestTypeOption::Unset &&
            s.hypothesisOption != HypothesisOption::Additive)
            fail("ERROR! The test type option is mandatory and must be either --score, "
                 "--likelihoodratio, --Wald or --F-test");
        // The two data types share no test: binary data take --score or --likelihoodratio,
        // continuous data take --Wald or --F-test. A new test type has to be placed in one of
        // these two checks, or it passes for both.
        if (type == DataTypeOption::Binary && (s.testTypeOption == TestTypeOption::Wald ||
                                               s.testTypeOption == TestTypeOption::FTest))
            fail("ERROR! The test type can only be --score or --likelihoodratio for binary data");
        if (type == DataTypeOption::Continuous &&
            (s.testTypeOption == TestTypeOption::Score ||
             s.testTypeOption == TestTypeOption::LikelihoodRatio))
            fail("ERROR! The test type can only be --Wald or --F-test for continuous data");
    }
    // Applies in each mode, unlike the equal variance condition above, which matters only when a
    // main effects correction is asked for.
    if (s.unequalVarParam && type != DataTypeOption::Continuous)
        fail("ERROR! The --unequal-var option can only be used on continuous data");
    if (s.coxModelParam && type != DataTypeOption::Survival)
        fail("ERROR! The --cox-model option can only be used on survival data");
    if (s.resultSizeParam == 0)
        fail("ERROR! The -n option for setting the number of pairs in the result is mandatory");
    // "-m 0" and "-m 1" fit in 16 bits and are therefore stored during the scan; this is where
    // they are refused.
    if (s.minGroupSizeParam < 2)
        fail("ERROR! The minimum size of a group to be statistically relevant cannot be less then "
             "2");
    // Step 1 is the one step accepted without a number of permutations.
    if (s.permutationParam == 0 && s.parallelStepOption != ParallelStepOption::Pstep1)
        fail("ERROR! The -p option for setting the amount of permutations is mandatory");
    // The kept results are spread over this many buckets; none cannot hold them.
    if (s.expertHashTableParam == 0)
        fail("ERROR! The -e option for setting the number of hash table buckets must be strictly "
             "positive");
    // These three come last, so a fault in the phenotype, covariate or companion files is reported
    // only once the rest of the settings agree. checkCompanionOutputs also needs the execution and
    // step checks to have passed.
    checkPhenotypeSource();
    checkConfounderOptions();
    checkCompanionOutputs(algo);
}

}  // namespace

// The option alone does not count: with a single argument the answer is false, and the analysis
// reader then refuses such a list as too short. The size test also keeps args[0] from being read
// in an empty list.
bool isConversionCommandLine(const std::vector<std::string>& args) {
    return args.size() >= 2 && args[0] == kConversionOption;
}

// Scans the arguments once, left to right, and checks the settings only afterwards, so options may
// come in any order. An unknown option or an unusable value is therefore reported before any
// conflict between options.
AlgoOption readAnalysisCommandLine(const std::vector<std::string>& args) {
    if (args.size() < 2) fail(kTooFewArguments);

    // The shared settings under a short name; the actions below write through this reference.
    RunSettings& s = settings;
    // Not part of the settings, so checkRunSettings and checkCompanionOutputs receive it as an
    // argument.
    AlgoOption algo = AlgoOption::Unset;
    // The groups live as long as this call, so a new call starts with none of them claimed.
    OptionGroup groupA{"--hlo-mode, --multi-mode, --kiv-like-mode, --traditional-mode"};
    OptionGroup groupB{"--one-cell-approach, --hlo-ranking"};
    OptionGroup groupC{"--h-vs-l, --two-tests"};
    OptionGroup groupD{"--adjust-codominant, --adjust-additive"};
    OptionGroup groupE{"--association, --epistasis, --additive"};
    OptionGroup groupF{"--likelihoodratio, --score, --F-test, --Wald"};

    using Flag = std::function<void()>;
    // The actions capture the local variables by reference, so the table is built anew in each
    // call and must not outlive it. Flags that claim no group may be repeated, and the last one
    // wins: "--maxT --minP" runs minP.
    const std::map<std::string, Flag> flags = {
        {"--maxT", [&] { algo = AlgoOption::MaxT; }},
        {"--minP", [&] { algo = AlgoOption::MinP; }},
        {"--margP", [&] { algo = AlgoOption::MargP; }},
        {"--sequential", [&] { s.executionOption = ExecutionOption::Sequential; }},
        {"--parallel", [&] { s.executionOption = ExecutionOption::Parallel; }},
        {"--pstep1", [&] { s.parallelStepOption = ParallelStepOption::Pstep1; }},
        {"--pstep2", [&] { s.parallelStepOption = ParallelStepOption::Pstep2; }},
        {"--pstep3", [&] { s.parallelStepOption = ParallelStepOption::Pstep3; }},
        {"--binary", [&] { s.dataTypeOption = DataTypeOption::Binary; }},
        {"--continuous", [&] { s.dataTypeOption = DataTypeOption::Continuous; }},
        {"--survival", [&] { s.dataTypeOption = DataTypeOption::Survival; }},
        {"--multi-traits", [&] { s.dataTypeOption = DataTypeOption::Multi; }},
        {"--verbose", [&] { s.verboseParam = true; }},
        {"--unequal-var-t-test", [&] { s.unequalVarParam = true; }},
        {"--cox-model", [&] { s.coxModelParam = true; }},
        {"--progress", [&] { s.progressOption = ProgressOption::On; }},
        {"--no-progress", [&] { s.progressOption = ProgressOption::Off; }},
        {"--hlo-mode", [&] { claimGroup(groupA); s.mainModeOption = MainModeOption::HloMode; }},
        {"--multi-mode", [&] { claimGroup(groupA); s.mainModeOption = MainModeOption::MultiMode; }},
        {"--kiv-like-mode",
         [&] { claimGroup(groupA); s.mainModeOption = MainModeOption::KivLikeMode; }},
        {"--traditional-mode",
         [&] { claimGroup(groupA); s.mainModeOption = MainModeOption::TraditionalMode; }},
        {"--one-cell-approach",
         [&] { claimGroup(groupB); s.generationOption = GenerationOption::OneCellApproach; }},
        {"--hlo-ranking",
         [&] { claimGroup(groupB); s.generationOption = GenerationOption::HloRanking; }},
        {"--h-vs-l", [&] { claimGroup(groupC); s.analysisOption = AnalysisOption::HVsL; }},
        {"--two-tests", [&] { claimGroup(groupC); s.analysisOption = AnalysisOption::TwoTests; }},
        {"--adjust-codominant",
         [&] { claimGroup(groupD); s.adjustOption = AdjustOption::CoDominant; }},
        {"--adjust-additive",
         [&] { claimGroup(groupD); s.adjustOption = AdjustOption::Additive; }},
        {"--association",
         [&] { claimGroup(groupE); s.hypothesisOption = HypothesisOption::Association; }},
        {"--epistasis",
         [&] { claimGroup(groupE); s.hypothesisOption = HypothesisOption::Epistasis; }},
        {"--additive",
         [&] { claimGroup(groupE); s.hypothesisOption = HypothesisOption::Additive; }},
        {"--likelihoodratio",
         [&] { claimGroup(groupF); s.testTypeOption = TestTypeOption::LikelihoodRatio; }},
        {"--score", [&] { claimGroup(groupF); s.testTypeOption = TestTypeOption::Score; }},
        {"--F-test", [&] { claimGroup(groupF); s.testTypeOption = TestTypeOption::FTest; }},
        {"--Wald", [&] { claimGroup(groupF); s.testTypeOption = TestTypeOption::Wald; }},
        {"--three-tests", [&] { fail("ERROR! The --three-tests options is not available anymore"); }},
        {kConversionOption,
         [&] {
             // Reached when the option turns up among the analysis options; without this entry it
             // would be reported as unknown.
             fail("ERROR! The --plink2zovek option must passed as first argument to the zovek "
                  "command");
         }},
    };

    using Valued = std::function<void(const std::string&)>;
    // Builds the action of one numeric option. The target is held by reference, so "-d 2" ends as
    // storeUnsigned16("-d", "2", 1, s.dimensionParam) and writes the setting itself.
    const auto u16 = [](const char* option, long smallest, std::uint16_t& target) {
        return [option, smallest, &target](const std::string& v) {
            storeUnsigned16(option, v, smallest, target);
        };
    };
    // An empty file name (a script's unset variable) would silently mean the default file.
    const auto fileName = [](const char* option, std::string& target) {
        // Keeps the option as a plain pointer, which is fine for the string literals passed below
        // but would dangle for a temporary text.
        return [option, &target](const std::string& v) {
            if (v.empty()) {
                throw ZovekError(std::string("ERROR! The ") + option +
                                 " option needs a file name, not an empty text");
            }
            target = v;
        };
    };
    // A repeated option overwrites its earlier value. An entry not built by `u16` or `fileName`
    // either takes its text as it comes or makes its own conversion.
    const std::map<std::string, Valued> valued = {
        {"-d", u16("-d", 1, s.dimensionParam)},
        {"-n", u16("-n", 1, s.resultSizeParam)},
        {"-p", u16("-p", 1, s.permutationParam)},
        {"-m", u16("-m", 2, s.minGroupSizeParam)},
        {"-t", u16("-t", 0, s.traitAmount)},
        {"-e", u16("-e", 1, s.expertHashTableParam)},
        {"-p3amount", u16("-p3amount", 1, s.permFilesAmount)},
        // The 32-bit value is widened with its sign: "-r -1" gives 2^64 - 1.
        {"-r",
         [&](const std::string& v) {
             s.randomParam = static_cast<std::uint64_t>(static_cast<std::int64_t>(readInteger(v)));
         }},
        {"-c", [&](const std::string& v) { s.pvalParam = readReal(v); }},
        {"-h", [&](const std::string& v) { s.targetParam = readReal(v); }},
        {"-o", fileName("-o", s.outFile)},
        {"-p1file", fileName("-p1file", s.topFile)},
        {"-p2file", fileName("-p2file", s.permFile)},
        {"-p3prefix", [&](const std::string& v) { s.permFilesPrefix = v; }},
        {"--pheno", fileName("--pheno", s.phenoFile)},
        {"--pheno-name", fileName("--pheno-name", s.phenoNameList)},
        {"--within", fileName("--within", s.withinFile)},
        {"--covar", fileName("--covar", s.covarFile)},
        {"--covar-name", fileName("--covar-name", s.covarNameList)},
        {"--log", fileName("--log", s.logFile)},
        {"--details", fileName("--details", s.detailsFile)},
        {"--perm-maxima", fileName("--perm-maxima", s.permMaximaFile)},
        {"--threads",
         [&](const std::string& v) {
             const int threads = readInteger(v);
             // Must come before the cast to unsigned, which would turn -1 into a huge number of
             // threads. Text without digits reads as 0 and is refused as well.
             if (threads < 1) fail("ERROR! The --threads option must be at least 1");
             s.threadParam = static_cast<unsigned>(threads);
         }},
        {"-f",
         [&](const std::string& v) {
             // Records that the option was given even when its list is empty, so that
             // checkRunSettings can refuse it.
             s.filterParam = true;
             s.filterList = v;
         }},
        {"-a",
         [&](const std::string& v) {
             s.adjustFilterParam = true;
             s.adjustFilterList = v;
         }},
    };

    // Every argument but the last is an option; a value is the next argument, whatever it
    // looks like, and may be the last argument, which is still also the input file.
    const std::size_t last = args.size() - 1;
    // Traced on "--maxT -d 2 data.txt", `last` is 3: k = 0 runs the flag, k = 1 takes "2" as its
    // value and moves k to 2, and the loop ends at 3, leaving data.txt as the input file.
    for (std::size_t k = 0; k < last; ++k) {
        const std::string& arg = args[k];
        if (auto input = kGenotypeFileOptions.find(arg); input != kGenotypeFileOptions.end()) {
            // The fileset or VCF takes the place of the data file, which is the last argument.
            if (k + 1 != last) {
                // Accepting the option earlier would leave two candidates for the input file: its
                // own value and the last argument.
                throw ZovekError("ERROR! The " + arg + " option takes the place of the data file: "
                                 "give it and its file as the last two arguments");
            }
            s.inputOption = input->second;
            // Steps onto the file name, which ends the loop; the name itself is stored below as
            // the input file, like that of a data file.
            ++k;
        } else if (auto flag = flags.find(arg); flag != flags.end()) {
            flag->second();
        } else if (auto option = valued.find(arg); option != valued.end()) {
            // Stays within the arguments: k is below `last` here, so the value is at most the last
            // one.
            ++k;
            option->second(args[k]);
        } else {
            throw ZovekError("ERROR! Unknown command option: " + arg);
        }
    }
    s.inFile = args[last];

    // Runs after the input file is stored and the whole line is read, since most checks compare
    // options that may stand in either order.
    checkRunSettings(algo);
    return algo;
}

// Starts at the second argument and does not test the first, so the caller has to ask
// isConversionCommandLine beforehand. The last argument has no special role here: each file is
// named by its option.
ConversionCommandLine readConversionCommandLine(const std::vector<std::string>& args) {
    if (args.size() < 2) fail(kTooFewArguments);

    ConversionCommandLine line;
    // Maps each option to the field it fills. The pointers lead into `line`, which is why the
    // table is used only while that local variable exists.
    const std::map<std::string, std::string*> valued = {
        {"-bfile", &line.bfilePrefix},
        {"-ped", &line.pedFile},
        {"-map", &line.mapFile},
        {"-o", &line.outFile},
        {"-tr", &line.traductionFile},
    };
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (auto option = valued.find(arg); option != valued.end()) {
            // Checked before stepping on, because the value is read at k + 1, which would lie past
            // the end when the option is the last argument.
            if (k + 1 == args.size()) {
                throw ZovekError("ERROR! The option " + arg +
                                 " of the plink2zovek conversion needs a value");
            }
            *option->second = args[++k];
        } else if (arg == "--binary") {
            line.dataTypeOption = DataTypeOption::Binary;
        } else if (arg == "--continuous") {
            line.dataTypeOption = DataTypeOption::Continuous;
        } else if (arg == "--survival") {
            // Has its own branch so that the user learns the data type is not supported, rather
            // than that the option is unknown.
            fail("ERROR! Plink conversion not implemented for survival datasets");
        } else {
            throw ZovekError("ERROR! Unknown command option for the plink2zovek conversion: " + arg);
        }
    }

    // The two input forms exclude each other: a fileset prefix allows neither text file, and
    // without the prefix both are required. "-bfile x -map y" is refused even though -ped is
    // absent.
    if (!line.bfilePrefix.empty()) {
        if (!line.pedFile.empty() || !line.mapFile.empty())
            fail("ERROR! Use either -bfile or -ped and -map in the plink2zovek conversion");
    } else {
        if (line.pedFile.empty())
            fail("ERROR! The pedigree file is mandatory in the plink2zovek conversion");
        if (line.mapFile.empty())
            fail("ERROR! The plink map file is mandatory in the plink2zovek conversion");
    }
    if (line.outFile.empty())
        fail("ERROR! The name of the internal zovek file is mandatory in the plink2zovek conversion");
    if (line.traductionFile.empty())
        fail("ERROR! The name of the traduction file is mandatory in the plink2zovek conversion");
    // Only --binary and --continuous set the type above, so passing this check means it is one of
    // those two.
    if (line.dataTypeOption == DataTypeOption::Unset)
        fail("ERROR! The data type option is mandatory in the plink2zovek conversion and must be "
             "either --binary or --continuous");
    return line;
}

}  // namespace zovek
