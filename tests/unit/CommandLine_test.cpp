// The analysis and conversion command lines: value semantics, repeated options, and every
// check with its exact message, in the order in which the checks are made.
#include <gtest/gtest.h>

#include <limits>

#include "app/CommandLine.hpp"
#include "app/ZovekError.hpp"

namespace zovek {
namespace {

using Args = std::vector<std::string>;

/// A sequential binary pair run that passes every check.
const Args kValid = {"--maxT", "--sequential", "-d", "2", "--binary", "--hlo-mode",
                     "--one-cell-approach", "--h-vs-l", "-n", "10", "-p", "99", "data.txt"};

// Puts the extra options before the last argument, which has to stay the input file. They come
// after the options of the base line, so for a setting that may be repeated the extra value wins:
// {"-d", "3"} gives "-d 2 ... -d 3 data.txt" and dimension 3. The base must not be empty.
Args withOptions(const Args& extra, const Args& base = kValid) {
    Args args(base.begin(), base.end() - 1);
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(base.back());
    return args;
}

// Removes every argument that equals one of the dropped texts. Dropping "-d" from the valid line
// takes out "-d" and "2", while dropping "--maxT" takes out that one argument only.
Args without(const Args& dropped, const Args& base = kValid) {
    Args args;
    for (std::size_t k = 0; k < base.size(); ++k) {
        bool drop = false;
        for (const auto& d : dropped) drop = drop || base[k] == d;
        // Only an option of one dash and one letter is taken to have a value. Dropping a longer
        // one such as "-p2file" would leave its value behind in the line.
        if (drop) {
            // A dropped option that takes a value loses its value too.
            if (base[k].size() == 2 && base[k][0] == '-' && base[k][1] != '-') ++k;
            // The loop's own step passes the option, and the additional step above has already
            // passed its value.
            continue;
        }
        args.push_back(base[k]);
    }
    return args;
}

// Returns the message of the failed check, or an empty text if the line is accepted. The settings
// are reset before reading but not afterwards, so a caller can look at what an accepted line
// stored. An exception of another type is not caught and fails the test.
std::string errorOf(const Args& args) {
    settings = RunSettings{};
    try {
        readAnalysisCommandLine(args);
    } catch (const ZovekError& e) {
        // Checked here so that every failing line in the tables below is also held to the exit
        // status, not just to its message.
        EXPECT_EQ(e.status(), 255);
        return e.what();
    }
    return "";
}

class CommandLineTest : public ::testing::Test {
protected:
    // The settings are one global object that the reader writes into. Resetting them on both sides
    // keeps a test independent of the one before it and leaves nothing behind for tests of other
    // files.
    void SetUp() override { settings = RunSettings{}; }
    void TearDown() override { settings = RunSettings{}; }
};

TEST_F(CommandLineTest, ValidRunStoresEverySetting) {
    // Adds one value for nearly every option that stores one. Options that belong to the parallel
    // steps, such as "-p1file" and "-p3prefix", are stored in this sequential run too and are not
    // refused.
    const Args args = withOptions({"-r", "17", "-m", "5", "-c", "0.05", "-h", "0.25", "-o",
                                   "out.txt", "-e", "7", "--verbose", "-f", "a,b", "-p1file",
                                   "top.txt", "-p3prefix", "pp"});
    // Only the algorithm is returned; everything else on the line arrives through the global
    // settings.
    EXPECT_EQ(readAnalysisCommandLine(args), AlgoOption::MaxT);
    EXPECT_EQ(settings.inFile, "data.txt");
    EXPECT_EQ(settings.dimensionParam, 2);
    EXPECT_EQ(settings.resultSizeParam, 10);
    EXPECT_EQ(settings.permutationParam, 99);
    EXPECT_EQ(settings.randomParam, 17u);
    EXPECT_EQ(settings.minGroupSizeParam, 5);
    // Exact equality is right for 0.05 and 0.25 here: the stored double has to be the one the
    // compiler makes of the same decimal text.
    EXPECT_EQ(settings.pvalParam, 0.05);
    EXPECT_EQ(settings.targetParam, 0.25);
    EXPECT_EQ(settings.outFile, "out.txt");
    EXPECT_EQ(settings.expertHashTableParam, 7);
    EXPECT_TRUE(settings.verboseParam);
    EXPECT_TRUE(settings.filterParam);
    EXPECT_EQ(settings.filterList, "a,b");
    EXPECT_EQ(settings.topFile, "top.txt");
    EXPECT_EQ(settings.permFilesPrefix, "pp");
    EXPECT_EQ(settings.dataTypeOption, DataTypeOption::Binary);
    EXPECT_EQ(settings.mainModeOption, MainModeOption::HloMode);
    EXPECT_EQ(settings.generationOption, GenerationOption::OneCellApproach);
    EXPECT_EQ(settings.analysisOption, AnalysisOption::HVsL);
}

TEST_F(CommandLineTest, IntegersAreReadLikeAtoiAndKeepTheirWidth) {
    // Reading stops at the first character that is no digit, and leading blanks, a plus sign and
    // leading zeros are accepted: "12abc" gives 12, " +9" gives 9 and "00099x" gives 99. 65535 is
    // the largest value that fits the 16-bit settings.
    readAnalysisCommandLine(
        withOptions({"-n", "65535", "-r", "-1", "-m", "12abc", "-e", " +9", "-p", "00099x"}));
    EXPECT_EQ(settings.resultSizeParam, 65535);
    EXPECT_EQ(settings.permutationParam, 99);
    // The seed has 64 bits and no range check, so "-1" wraps to the largest unsigned value, where
    // the same text after "-p" or "-m" ends the run.
    EXPECT_EQ(settings.randomParam, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(settings.minGroupSizeParam, 12);
    EXPECT_EQ(settings.expertHashTableParam, 9);
}

TEST_F(CommandLineTest, LaterOccurrencesWinOutsideTheExclusiveGroups) {
    // The valid line already has "--maxT" and "--binary". The algorithm and the data type are
    // plain settings that each later option overwrites, whereas a second option of an exclusive
    // group, even the same one again, is an error.
    EXPECT_EQ(readAnalysisCommandLine(withOptions({"--continuous", "--minP", "--binary"})),
              AlgoOption::MinP);
    EXPECT_EQ(settings.dataTypeOption, DataTypeOption::Binary);
    // The first line has already stored a result size of 10, so the second one starts again from
    // the default settings.
    settings = RunSettings{};
    readAnalysisCommandLine(withOptions({"-n", "3", "-n", "4"}));
    EXPECT_EQ(settings.resultSizeParam, 4);
}

TEST_F(CommandLineTest, AValueStandingLastButOneIsAlsoTheInputFile) {
    // The option lands directly before "data.txt". It takes that argument as its value, and the
    // last argument is still read as the input file, so both settings get the same name and no
    // check objects.
    readAnalysisCommandLine(withOptions({"-o"}));
    EXPECT_EQ(settings.outFile, "data.txt");
    EXPECT_EQ(settings.inFile, "data.txt");
}

TEST_F(CommandLineTest, ParallelStepOneNeedsNoPermutations) {
    // Step 1 is the one accepted run here without "-p". The same omission in a sequential run is
    // the failing line C25NoPermutations below.
    EXPECT_EQ(errorOf(withOptions({"--parallel", "--pstep1"}, without({"-p", "--sequential"}))),
              "");
}

TEST_F(CommandLineTest, HloModeAcceptsTraditionalSettingsUnchecked) {
    // In traditional mode "--epistasis" with dimension 1 is refused, as the line
    // C20EpistasisDimensionOne shows. The same options pass here because the valid line selects
    // "--hlo-mode", so the checks of the traditional mode do not apply.
    EXPECT_EQ(errorOf(withOptions({"--epistasis", "--score", "-d", "1"})), "");
}

// One command line and the error it has to end with. The name becomes part of the test's name, so
// GoogleTest needs it to be unique within the list and made of letters and digits only. A C with a
// number gives the place of the check in the order of checks.
struct FailingLine {
    const char* name;
    Args args;
    // The whole text is compared, including line breaks and punctuation, so any change of a
    // message in the program has to be repeated here.
    std::string message;
};

// This suite does not derive from CommandLineTest and so has no reset of its own: errorOf resets
// the settings before the line is read, and the test body resets them afterwards.
class CommandLineChecks : public ::testing::TestWithParam<FailingLine> {};

TEST_P(CommandLineChecks, FailsWithItsMessage) {
    // A line that is accepted by mistake gives an empty text here and therefore fails the
    // comparison as well.
    EXPECT_EQ(errorOf(GetParam().args), GetParam().message);
    settings = RunSettings{};
}

// Naming "--hlo-mode" twice is enough for this error, because the group counts occurrences and not
// different options. The message lists the whole group, whichever of its options were used.
const std::string kGroupA =
    "ERROR! You can only use one of the following options:\n"
    "--hlo-mode, --multi-mode, --kiv-like-mode, --traditional-mode";

// The line still has "--binary", but the later "--continuous" wins. This and the next constant are
// built from kValid when the program starts; objects of one source file are initialized in the
// order of their definitions, so both have to stay below kValid.
const Args kContinuous = withOptions({"--continuous"});
// Selects the traditional mode without a null hypothesis or a test type, so on its own it fails
// with C20NoHypothesis. The lines below add one option after another to reach the checks that
// follow. The options of the HLO mode are taken out because two main modes on one line would
// already fail as an exclusive group.
const Args kTraditional = withOptions({"--traditional-mode"},
                                      without({"--hlo-mode", "--one-cell-approach", "--h-vs-l"}));

// Most lines start from a valid one and change just what the wanted check looks at, so that no
// earlier check can answer instead. Errors found while scanning the arguments come first: repeated
// groups, unknown options, numbers out of range and some empty names. The ordered checks follow,
// and the companion files come last. When a check is added or moved, the lines with several
// violations show whether the order still holds: "-c 2" with "--kiv-like-mode" on continuous data
// breaks two rules, and the cut-off is reported.
INSTANTIATE_TEST_SUITE_P(
    EveryCheck, CommandLineChecks,
    ::testing::Values(
        FailingLine{"TooFew", {"data.txt"}, "ERROR! You passed too few arguments"},
        FailingLine{"NoArguments", {}, "ERROR! You passed too few arguments"},
        FailingLine{"GroupRepeated", withOptions({"--hlo-mode"}), kGroupA},
        FailingLine{"GroupB",
                    withOptions({"--hlo-ranking"}),
                    "ERROR! You can only use one of the following options:\n"
                    "--one-cell-approach, --hlo-ranking"},
        FailingLine{"GroupC", withOptions({"--two-tests"}),
                    "ERROR! You can only use one of the following options:\n--h-vs-l, --two-tests"},
        FailingLine{"GroupD", withOptions({"--adjust-additive", "--adjust-codominant"}),
                    "ERROR! You can only use one of the following options:\n"
                    "--adjust-codominant, --adjust-additive"},
        FailingLine{"GroupE", withOptions({"--additive", "--association"}),
                    "ERROR! You can only use one of the following options:\n"
                    "--association, --epistasis, --additive"},
        FailingLine{"GroupF", withOptions({"--Wald", "--F-test"}),
                    "ERROR! You can only use one of the following options:\n"
                    "--likelihoodratio, --score, --F-test, --Wald"},
        FailingLine{"ThreeTests", withOptions({"--three-tests"}),
                    "ERROR! The --three-tests options is not available anymore"},
        FailingLine{"ConversionNotFirst", withOptions({"--plink2zovek"}),
                    "ERROR! The --plink2zovek option must passed as first argument to the zovek "
                    "command"},
        FailingLine{"Unknown", withOptions({"--Binary"}), "ERROR! Unknown command option: --Binary"},
        // A 16-bit setting never wraps: the value that does not fit ends the run at once.
        FailingLine{"PermutationsTooMany", withOptions({"-p", "100000"}),
                    "ERROR! The -p option takes a number from 1 to 65535; 100000 does not fit"},
        FailingLine{"ResultsTooMany", withOptions({"-n", "70000"}),
                    "ERROR! The -n option takes a number from 1 to 65535; 70000 does not fit"},
        FailingLine{"DimensionWraps", withOptions({"-d", "65538"}),
                    "ERROR! The -d option takes a number from 1 to 65535; 65538 does not fit"},
        FailingLine{"GroupSizeNegative", withOptions({"-m", "-3"}),
                    "ERROR! The -m option takes a number from 2 to 65535; -3 does not fit"},
        FailingLine{"TraitsTooMany", withOptions({"-t", " 65536abc"}),
                    "ERROR! The -t option takes a number from 0 to 65535;  65536abc does not fit"},
        FailingLine{"BucketsBeyondInt", withOptions({"-e", "4294967297"}),
                    "ERROR! The -e option takes a number from 1 to 65535; 4294967297 does not fit"},
        FailingLine{"AmountTooMany", withOptions({"-p3amount", "65536"}),
                    "ERROR! The -p3amount option takes a number from 1 to 65535; 65536 does not "
                    "fit"},
        // Found while scanning, before the ordered checks (the algorithm is missing here).
        FailingLine{"RangeBeforeChecks", {"-p", "-1", "data.txt"},
                    "ERROR! The -p option takes a number from 1 to 65535; -1 does not fit"},
        FailingLine{"EmptyResultName", withOptions({"-o", ""}),
                    "ERROR! The -o option needs a file name, not an empty text"},
        FailingLine{"EmptyTopFileName", withOptions({"-p1file", ""}),
                    "ERROR! The -p1file option needs a file name, not an empty text"},
        FailingLine{"EmptyPermutationFileName", withOptions({"-p2file", ""}),
                    "ERROR! The -p2file option needs a file name, not an empty text"},
        // The scan stops at the first unknown option, before any check.
        FailingLine{"UnknownBeforeChecks", {"--bogus", "data.txt"},
                    "ERROR! Unknown command option: --bogus"},
        FailingLine{"C1NoAlgorithm", without({"--maxT"}),
                    "ERROR! The algorithm option is mandatory and must be either --maxT, --minP or "
                    "--margP"},
        FailingLine{"C1BeforeC2", {"--binary", "data.txt"},
                    "ERROR! The algorithm option is mandatory and must be either --maxT, --minP or "
                    "--margP"},
        FailingLine{"C2NoExecution", {"--maxT", "data.txt"},
                    "ERROR! The type of execution option is mandatory and must be either "
                    "--sequential or --parallel"},
        FailingLine{"C3NoStep", withOptions({"--parallel"}, without({"--sequential"})),
                    "ERROR! The parallel step option is mandatory and must be either --pstep1, "
                    "--pstep2 or --pstep3"},
        FailingLine{"C4Step3WithoutAmount",
                    withOptions({"--parallel", "--pstep3"}, without({"--sequential"})),
                    "ERROR! The amount of parallel instances is mandatory"},
        FailingLine{"C5Step2WithoutFile",
                    withOptions({"--parallel", "--pstep2"}, without({"--sequential"})),
                    "ERROR! The name of the permutation file of step 2 is mandatory and must be "
                    "set using the -p2file option"},
        FailingLine{"C6MinPParallel",
                    withOptions({"--minP", "--parallel", "--pstep1"},
                                without({"--sequential", "--maxT"})),
                    "ERROR! The Min-P algorithm has no parallel implementation"},
        FailingLine{"C7MargPParallel",
                    withOptions({"--margP", "--parallel", "--pstep1"},
                                without({"--sequential", "--maxT"})),
                    "ERROR! The Raw-P algorithm has no parallel implementation"},
        FailingLine{"C8NoDimension", without({"-d"}),
                    "ERROR! The -d option for specifying the dimension is mandatory and can only "
                    "be 1 or 2"},
        FailingLine{"C8DimensionThree", withOptions({"-d", "3"}),
                    "ERROR! The -d option for specifying the dimension is mandatory and can only "
                    "be 1 or 2"},
        FailingLine{"C8DimensionText", withOptions({"-d", "two"}),
                    "ERROR! The -d option for specifying the dimension is mandatory and can only "
                    "be 1 or 2"},
        FailingLine{"C9FilterInDimensionOne", withOptions({"-d", "1", "-f", "a"}),
                    "ERROR! The -f option can only be used with dimension 2"},
        FailingLine{"C9EmptyFilter", withOptions({"-f", ""}),
                    "ERROR! The list of column names is mandatory when using the -f option"},
        FailingLine{"C10NoDataType", without({"--binary"}),
                    "ERROR! The data type option is mandatory and must be either --binary, "
                    "--continuous, --multi-traits or --survival"},
        FailingLine{"C11MultiWithoutT", withOptions({"--multi-traits"}),
                    "ERROR! The -t option is mandatory in the multi-traits case"},
        FailingLine{"C11MultiOneTrait", withOptions({"--multi-traits", "-t", "1"}),
                    "ERROR! For single-trait data, use the --continuous option, not "
                    "--multi-traits -t 1."},
        FailingLine{"C12NoMainMode", without({"--hlo-mode"}),
                    "ERROR! The main mode is mandatory and must be either --hlo-mode or "
                    "--multi-mode or --kiv-like-mode or traditional-mode"},
        FailingLine{"C13NoGeneration", without({"--one-cell-approach"}),
                    "ERROR! The generation option is mandatory and must be either "
                    "--one-cell-approach or --hlo-ranking"},
        FailingLine{"C13MultiRanking",
                    withOptions({"--multi-traits", "-t", "2", "--hlo-ranking"},
                                without({"--one-cell-approach"})),
                    "ERROR! The generation option can only be --one-cell-approach in the "
                    "--multi-traits case"},
        FailingLine{"C13SurvivalRanking",
                    withOptions({"--survival", "--hlo-ranking"}, without({"--one-cell-approach"})),
                    "ERROR! The generation option can only be --one-cell-approach with survival "
                    "datasets"},
        FailingLine{"C13NoAnalysis", without({"--h-vs-l"}),
                    "ERROR! The analysis option is mandatory and must be either --h-vs-l or "
                    "--two-tests"},
        FailingLine{"C14ZeroCutOff", withOptions({"-c", "0"}),
                    "ERROR! The p-value cut-off parameter must be strictly positive and cannot "
                    "exceed 1"},
        FailingLine{"C14NanCutOff", withOptions({"-c", "nan"}),
                    "ERROR! The p-value cut-off parameter must be strictly positive and cannot "
                    "exceed 1"},
        FailingLine{"C15Target", withOptions({"-h", "0.51"}),
                    "ERROR! The target fraction parameter must be strictly positive and cannot "
                    "exceed 0.5"},
        FailingLine{"C15NanTarget", withOptions({"-h", "nan"}),
                    "ERROR! The target fraction parameter must be strictly positive and cannot "
                    "exceed 0.5"},
        FailingLine{"C16KivContinuous",
                    withOptions({"--kiv-like-mode"}, without({"--hlo-mode", "--binary"},
                                                             withOptions({"--continuous"}))),
                    "ERROR! The option --kiv-like-mode is only available for binary data"},
        FailingLine{"C17MultiModeContinuous",
                    withOptions({"--multi-mode"}, without({"--hlo-mode"}, kContinuous)),
                    "ERROR! The option --multi-mode is only available for binary data"},
        FailingLine{"C18AdjustMulti", withOptions({"--adjust-additive", "--multi-traits", "-t", "2"}),
                    "ERROR! Main effects correction is not implemented for multi-traits data"},
        FailingLine{"C18AdjustSurvival", withOptions({"--adjust-additive", "--survival"}),
                    "ERROR! Main effects correction is not implemented for survival datasets"},
        FailingLine{"C18AdjustContinuousHvsL", withOptions({"--adjust-additive"}, kContinuous),
                    "ERROR! The analysis option can only be --two-tests when you perform main "
                    "effects correction on continuous data"},
        FailingLine{"C18AdjustKiv",
                    withOptions({"--adjust-additive", "--kiv-like-mode"}, without({"--hlo-mode"})),
                    "ERROR! Main effect corrections can only be performed with the --hlo-mode "
                    "option"},
        FailingLine{"C18AdjustRanking",
                    withOptions({"--adjust-additive", "--hlo-ranking"},
                                without({"--one-cell-approach"})),
                    "ERROR! Main effect corrections can only be performed with the "
                    "--one-cell-approach option"},
        FailingLine{"C18AdjustDimensionOne", withOptions({"--adjust-additive", "-d", "1"}),
                    "ERROR! Main effect corrections can only be performed with dimension 2"},
        FailingLine{"C18AdjustMinP", withOptions({"--adjust-additive", "--minP"}),
                    "ERROR! Main effect corrections is only implemented for the maxT algorithm"},
        FailingLine{"C18AdjustUnequalVar",
                    withOptions({"--adjust-additive", "--unequal-var-t-test", "--continuous",
                                 "--two-tests"},
                                without({"--h-vs-l"})),
                    "ERROR! Main effect corrections is not implemented for the unequal variance "
                    "t-test"},
        FailingLine{"C19EmptyAdjustList", withOptions({"-a", ""}),
                    "ERROR! The list of column names is mandatory when using the -a option"},
        FailingLine{"C19AdjustListWithoutOption", withOptions({"-a", "snp1"}),
                    "ERROR! The -a option can only be used with the --adjust-codominant or "
                    "--adjust-additive option"},
        FailingLine{"C20TraditionalMulti", withOptions({"--multi-traits", "-t", "2"}, kTraditional),
                    "ERROR! The --traditional-mode option is not implemented for multi-traits "
                    "data"},
        FailingLine{"C20TraditionalSurvival", withOptions({"--survival"}, kTraditional),
                    "ERROR! The --traditional-mode option is not implemented for survival "
                    "datasets"},
        FailingLine{"C20NoHypothesis", kTraditional,
                    "ERROR! The null hypothesis option is mandatory and must be either "
                    "\xE2\x80\x93" "association, --epistasis or --additive"},
        FailingLine{"C20EpistasisDimensionOne", withOptions({"--epistasis", "-d", "1"}, kTraditional),
                    "ERROR! The --epistasis option is not valid for dimension 1"},
        FailingLine{"C20AdditiveBinary", withOptions({"--additive", "-d", "1"}, kTraditional),
                    "ERROR! The --additive option is only valid for dimension 1 and continuous "
                    "data"},
        FailingLine{"C20AdditivePair", withOptions({"--additive", "--continuous"}, kTraditional),
                    "ERROR! The --additive option is only valid for dimension 1 and continuous "
                    "data"},
        FailingLine{"C20NoTestType", withOptions({"--association"}, kTraditional),
                    "ERROR! The test type option is mandatory and must be either --score, "
                    "--likelihoodratio, --Wald or --F-test"},
        FailingLine{"C20BinaryWald", withOptions({"--association", "--Wald"}, kTraditional),
                    "ERROR! The test type can only be --score or --likelihoodratio for binary "
                    "data"},
        FailingLine{"C20ContinuousScore",
                    withOptions({"--association", "--score", "--continuous"}, kTraditional),
                    "ERROR! The test type can only be --Wald or --F-test for continuous data"},
        FailingLine{"C21UnequalVarBinary", withOptions({"--unequal-var-t-test"}),
                    "ERROR! The --unequal-var option can only be used on continuous data"},
        FailingLine{"C22CoxBinary", withOptions({"--cox-model"}),
                    "ERROR! The --cox-model option can only be used on survival data"},
        FailingLine{"C23NoResultSize", without({"-n"}),
                    "ERROR! The -n option for setting the number of pairs in the result is "
                    "mandatory"},
        FailingLine{"C24GroupSizeOne", withOptions({"-m", "1"}),
                    "ERROR! The minimum size of a group to be statistically relevant cannot be "
                    "less then 2"},
        FailingLine{"C25NoPermutations", without({"-p"}),
                    "ERROR! The -p option for setting the amount of permutations is mandatory"},
        FailingLine{"ZeroBuckets", withOptions({"-e", "0"}),
                    "ERROR! The -e option for setting the number of hash table buckets must be "
                    "strictly positive"},
        FailingLine{"EmptyLogName", withOptions({"--log", ""}),
                    "ERROR! The --log option needs a file name, not an empty text"},
        FailingLine{"EmptyDetailsName", withOptions({"--details", ""}),
                    "ERROR! The --details option needs a file name, not an empty text"},
        FailingLine{"EmptyPermMaximaName", withOptions({"--perm-maxima", ""}),
                    "ERROR! The --perm-maxima option needs a file name, not an empty text"},
        FailingLine{"DetailsInStepOne",
                    withOptions({"--details", "d.txt", "--parallel", "--pstep1"},
                                without({"--sequential", "-p"})),
                    "ERROR! The --details option needs a run that writes the result file: a "
                    "sequential run or parallel step 3"},
        FailingLine{"DetailsInStepTwo",
                    withOptions({"--details", "d.txt", "--parallel", "--pstep2", "-p2file",
                                 "p.txt"},
                                without({"--sequential"})),
                    "ERROR! The --details option needs a run that writes the result file: a "
                    "sequential run or parallel step 3"},
        FailingLine{"PermMaximaMinP", withOptions({"--perm-maxima", "m.txt", "--minP"}),
                    "ERROR! The --perm-maxima option is only available for the maxT algorithm"},
        FailingLine{"PermMaximaMargP", withOptions({"--perm-maxima", "m.txt", "--margP"}),
                    "ERROR! The --perm-maxima option is only available for the maxT algorithm"},
        FailingLine{"PermMaximaInStepOne",
                    withOptions({"--perm-maxima", "m.txt", "--parallel", "--pstep1"},
                                without({"--sequential", "-p"})),
                    "ERROR! The --perm-maxima option needs a run that counts the permutations: a "
                    "sequential run or parallel step 2"},
        FailingLine{"PermMaximaInStepThree",
                    withOptions({"--perm-maxima", "m.txt", "--parallel", "--pstep3", "-p3amount",
                                 "2"},
                                without({"--sequential"})),
                    "ERROR! The --perm-maxima option needs a run that counts the permutations: a "
                    "sequential run or parallel step 2"},
        // The companion files are checked last: an earlier violation speaks first.
        FailingLine{"CompanionAfterEveryOtherCheck",
                    withOptions({"--perm-maxima", "m.txt", "--minP", "-e", "0"}),
                    "ERROR! The -e option for setting the number of hash table buckets must be "
                    "strictly positive"},
        // Several violations: the earliest check speaks.
        FailingLine{"OrderDimensionBeforeResultSize", without({"-d", "-n", "-p"}),
                    "ERROR! The -d option for specifying the dimension is mandatory and can only "
                    "be 1 or 2"},
        FailingLine{"OrderCutOffBeforeKiv",
                    withOptions({"-c", "2", "--kiv-like-mode"}, without({"--hlo-mode"}, kContinuous)),
                    "ERROR! The p-value cut-off parameter must be strictly positive and cannot "
                    "exceed 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepted counterpart of the failing lines for the details, log and permutation maxima files:
// each kind of run is given the companion files it may write, and no others.
TEST_F(CommandLineTest, CompanionFilesAreStoredWhereTheRunWritesThem) {
    struct Accepted {
        const char* name;
        Args args;
    };
    // Each step gets what its own checks demand: step 2 the name of a permutation file, step 3 the
    // number of parallel instances. "--sequential" is taken out so that the line names one type of
    // execution.
    const Args step2 = withOptions({"--parallel", "--pstep2", "-p2file", "p.txt"},
                                   without({"--sequential"}));
    const Args step3 = withOptions({"--parallel", "--pstep3", "-p3amount", "2"},
                                   without({"--sequential"}));
    // Step 1 is built without "-p", which it does not need; steps 2 and 3 keep the 99 permutations
    // of the valid line.
    const Args step1 = withOptions({"--parallel", "--pstep1"}, without({"--sequential", "-p"}));
    // The log file is on every line because every kind of run accepts it. The details file is left
    // out for steps 1 and 2 and the permutation maxima for minP, margP and steps 1 and 3, since
    // those combinations are errors in the list above.
    for (const Accepted& line : {
             Accepted{"sequential maxT", withOptions({"--details", "d.txt", "--perm-maxima",
                                                      "m.txt", "--log", "l.txt"})},
             Accepted{"minP", withOptions({"--details", "d.txt", "--log", "l.txt", "--minP"})},
             Accepted{"margP", withOptions({"--details", "d.txt", "--log", "l.txt", "--margP"})},
             Accepted{"step 1", withOptions({"--log", "l.txt"}, step1)},
             Accepted{"step 2", withOptions({"--perm-maxima", "m.txt", "--log", "l.txt"}, step2)},
             Accepted{"step 3", withOptions({"--details", "d.txt", "--log", "l.txt"}, step3)},
         }) {
        // errorOf leaves the settings of the line in place, and the expectations below read them,
        // so it has to be called first for each line.
        EXPECT_EQ(errorOf(line.args), "") << line.name;
        EXPECT_EQ(settings.logFile, "l.txt") << line.name;
        // True for the sequential runs and for step 3, which are the lines with "--details d.txt".
        // For steps 1 and 2 the name has to stay empty, which also shows that nothing is left over
        // from the line before.
        const bool details = settings.parallelStepOption != ParallelStepOption::Pstep1 &&
                             settings.parallelStepOption != ParallelStepOption::Pstep2;
        EXPECT_EQ(settings.detailsFile, details ? "d.txt" : "") << line.name;
    }
    // The loop does not look at the name of the permutation maxima file, so it is checked here,
    // together with the rule that the last of two occurrences is kept.
    readAnalysisCommandLine(withOptions({"--perm-maxima", "first.txt", "--perm-maxima", "m.txt"}));
    EXPECT_EQ(settings.permMaximaFile, "m.txt");
}

TEST_F(CommandLineTest, BoundaryValuesPass) {
    // These are the inclusive ends of the accepted ranges: a cut-off of 1, a target fraction of
    // 0.5 and a group size of 2. The failing lines hold values beyond them: 0 for the cut-off,
    // 0.51 for the target and 1 for the group size.
    for (const Args& extra : {Args{"-c", "1"}, Args{"-h", "0.5"}, Args{"-m", "2"}}) {
        EXPECT_EQ(errorOf(withOptions(extra)), "") << extra[0] << " " << extra[1];
    }
}

// A complete text conversion. The test ChecksInOrder removes arguments by position: 1 and 2 are
// the pedigree file, 3 and 4 the map file, 5 and 6 the output, 7 and 8 the traduction file and 9
// the data type. Changing the order here means changing those numbers too.
const Args kConversion = {"--plink2zovek", "-ped", "a.ped", "-map", "a.map",
                          "-o", "a.txt", "-tr", "a.tr", "--binary"};

// The counterpart of errorOf for conversions: an empty text means that the line was accepted. No
// settings are reset, since the reader returns what it found as a ConversionCommandLine, which is
// dropped here because only the message counts.
std::string conversionErrorOf(const Args& args) {
    try {
        readConversionCommandLine(args);
    } catch (const ZovekError& e) {
        EXPECT_EQ(e.status(), 255);
        return e.what();
    }
    return "";
}

TEST(ConversionCommandLine, ReadsFilesAndTypeWithTheLastOccurrenceWinning) {
    Args args = kConversion;
    // A conversion line has no input file at its end, so further options can simply be appended.
    // "--continuous" and the second "-o" repeat choices already made and have to replace them.
    args.insert(args.end(), {"--continuous", "-o", "b.txt"});
    // The line has to be recognized as a conversion before it is read as one. The analysis reader
    // refuses "--plink2zovek", as the failing line ConversionNotFirst shows.
    ASSERT_TRUE(isConversionCommandLine(args));
    const ConversionCommandLine line = readConversionCommandLine(args);
    EXPECT_EQ(line.pedFile, "a.ped");
    EXPECT_EQ(line.mapFile, "a.map");
    EXPECT_EQ(line.outFile, "b.txt");
    EXPECT_EQ(line.traductionFile, "a.tr");
    EXPECT_EQ(line.dataTypeOption, DataTypeOption::Continuous);
}

TEST(ConversionCommandLine, ChecksInOrder) {
    // Returns the complete line without `count` arguments from position `from`: drop(1, 2) removes
    // "-ped" and "a.ped", and drop(9, 1) removes "--binary", which has no value.
    const auto drop = [](std::size_t from, std::size_t count) {
        Args args = kConversion;
        // Iterators move by a signed distance, so the unsigned positions are converted explicitly.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(from),
                   args.begin() + static_cast<std::ptrdiff_t>(from + count));
        return args;
    };
    // The first five lines each lack one required part. drop(1, 4) lacks both input files, and the
    // pedigree file is reported because it is checked first. The last two are found while reading
    // the arguments: "--maxT" belongs to the analysis only, and a final "-map" has nothing after
    // it to take as its value.
    const std::vector<std::pair<Args, std::string>> cases = {
        {drop(1, 2), "ERROR! The pedigree file is mandatory in the plink2zovek conversion"},
        {drop(3, 2), "ERROR! The plink map file is mandatory in the plink2zovek conversion"},
        {drop(5, 2),
         "ERROR! The name of the internal zovek file is mandatory in the plink2zovek conversion"},
        {drop(7, 2),
         "ERROR! The name of the traduction file is mandatory in the plink2zovek conversion"},
        {drop(9, 1),
         "ERROR! The data type option is mandatory in the plink2zovek conversion and must be "
         "either --binary or --continuous"},
        {drop(1, 4), "ERROR! The pedigree file is mandatory in the plink2zovek conversion"},
        {Args{"--plink2zovek", "-ped", "a.ped", "-map", "a.map", "-o", "a.txt", "-tr", "a.tr",
              "--survival"},
         "ERROR! Plink conversion not implemented for survival datasets"},
        {Args{"--plink2zovek", "--maxT"},
         "ERROR! Unknown command option for the plink2zovek conversion: --maxT"},
        {Args{"--plink2zovek", "-ped", "a.ped", "-map"},
         "ERROR! The option -map of the plink2zovek conversion needs a value"},
    };
    for (const auto& [args, message] : cases) EXPECT_EQ(conversionErrorOf(args), message);
}

// A complete conversion from a binary fileset, where one prefix stands in place of the pedigree
// and map files. It ends with an option that takes no value, so an appended "-bfile" is the last
// argument and really lacks its value.
const Args kBinaryConversion = {"--plink2zovek", "-bfile", "study", "-o", "a.txt",
                                "-tr", "a.tr", "--continuous"};

TEST(ConversionCommandLine, BinaryFilesetNeedsNoPedigreeOrMapFile) {
    const ConversionCommandLine line = readConversionCommandLine(kBinaryConversion);
    EXPECT_EQ(line.bfilePrefix, "study");
    // The names of the text files stay empty and are not derived from the prefix, so the prefix
    // alone tells which kind of input was chosen.
    EXPECT_EQ(line.pedFile, "");
    EXPECT_EQ(line.mapFile, "");
    EXPECT_EQ(line.outFile, "a.txt");
    EXPECT_EQ(line.traductionFile, "a.tr");
    EXPECT_EQ(line.dataTypeOption, DataTypeOption::Continuous);
    // The other way round, a text conversion leaves the prefix empty.
    EXPECT_EQ(readConversionCommandLine(kConversion).bfilePrefix, "");
}

TEST(ConversionCommandLine, BinaryFilesetChecksInOrder) {
    // Appends to the complete binary line. As the last occurrence wins, with({"--survival"})
    // replaces "--continuous" and is refused as a data type.
    const auto with = [](const Args& extra) {
        Args args = kBinaryConversion;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // One message serves all three mixtures. A single "-ped" or "-map" beside "-bfile" is enough,
    // so the half-given text input is reported as a conflict and not as a missing file.
    const std::string either =
        "ERROR! Use either -bfile or -ped and -map in the plink2zovek conversion";
    // Further down, one required part at a time is missing: the output name, the traduction file,
    // then the data type. "--bfile" with two dashes is unknown, so the spelling of the option has
    // to match exactly.
    const std::vector<std::pair<Args, std::string>> cases = {
        {with({"-ped", "a.ped"}), either},
        {with({"-map", "a.map"}), either},
        {with({"-ped", "a.ped", "-map", "a.map"}), either},
        // The choice of the input comes before the output checks.
        {Args{"--plink2zovek", "-bfile", "study", "-map", "a.map"}, either},
        {Args{"--plink2zovek", "-bfile", "study", "-tr", "a.tr", "--binary"},
         "ERROR! The name of the internal zovek file is mandatory in the plink2zovek conversion"},
        {Args{"--plink2zovek", "-bfile", "study", "-o", "a.txt", "--binary"},
         "ERROR! The name of the traduction file is mandatory in the plink2zovek conversion"},
        {Args{"--plink2zovek", "-bfile", "study", "-o", "a.txt", "-tr", "a.tr"},
         "ERROR! The data type option is mandatory in the plink2zovek conversion and must be "
         "either --binary or --continuous"},
        {with({"-bfile"}), "ERROR! The option -bfile of the plink2zovek conversion needs a value"},
        {with({"--survival"}), "ERROR! Plink conversion not implemented for survival datasets"},
        {with({"--bfile", "study"}),
         "ERROR! Unknown command option for the plink2zovek conversion: --bfile"},
    };
    // The message is the only thing compared, so a failure shows the expected and the actual text
    // but not the command line that led to it.
    for (const auto& [args, message] : cases) EXPECT_EQ(conversionErrorOf(args), message);
}

}  // namespace
}  // namespace zovek
