// The real binary's start-up: argument count, automatic seed, refused input, exit statuses.
#include <regex>

#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

// Starts the real program with different command lines and checks how far it gets: the exit
// status, the text on each output stream and the files left in the fixture's folder. Most tests
// extend one shared set of sequential options with a seed and an input file, and write this small
// table of two markers and three individuals when the run needs data. Errors are expected on
// standard output with status 255. Leaving the seed out on purpose makes the automatic one show up
// in the output.
const std::string kData = "T a b\n1 0 1\n0 1 2\n1 2 0\n";
// Holds neither a seed nor an input file; the tests append what they need. One test replaces an
// entry by its index, so the order matters.
const Args kSequential = {"--maxT", "--sequential", "-d", "1", "--binary", "--hlo-mode",
                          "--one-cell-approach", "--h-vs-l", "-n", "2", "-p", "9"};
// Used as plain text and also inside a regular expression, where its full stops match any
// character. The generated number follows directly after it.
const std::string kSeedWarning =
    "WARNING! You did not use the -r option to specify the random seed.\n"
    "The following value was generated automatically: ";

class Dispatch : public ZovekRun {};

TEST_F(Dispatch, TooFewArgumentsFailsWith255AndHintsAtHelp) {
    // Each list has at most one argument. "-help" with a single dash gets no special treatment,
    // unlike "--help" and "--version".
    for (const Args& args : {Args{}, Args{"data.txt"}, Args{"--plink2zovek"}, Args{"-help"}}) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "ERROR! You passed too few arguments\n");
        EXPECT_EQ(r.err, "Run 'zovek --help' for the options.\n");
    }
}

TEST_F(Dispatch, HelpAndVersionAloneExitZero) {
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* line : {"Usage:", "  --maxT ", "  -p3prefix TEXT", "zovek --plink2zovek OPTIONS",
                             "  -tr FILE", "  -bfile PREFIX", "  --threads N", "  --no-progress", "Examples:\n  zovek --maxT"}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
    const RunResult conversion = run({"--plink2zovek", "--help"});
    EXPECT_EQ(conversion.status, 0);
    EXPECT_EQ(conversion.err, "");
    for (const char* line : {"Usage:\n  zovek --plink2zovek -ped FILE", "  -bfile PREFIX", "  -tr FILE",
                             "  --binary|--continuous"}) {
        EXPECT_NE(conversion.out.find(line), std::string::npos) << line;
    }
    // The conversion has a help text of its own, without the analysis options.
    EXPECT_EQ(conversion.out.find("--maxT"), std::string::npos);
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("zovek [0-9]+\\.[0-9]+\\.[0-9]+\n")));
    // Among other arguments they are ordinary unknown options.
    const RunResult mixed = run({"--help", "data.txt"});
    EXPECT_EQ(mixed.status, 255);
    EXPECT_EQ(mixed.out, "ERROR! Unknown command option: --help\n");
}

TEST_F(Dispatch, SeedIsDrawnAndAnnouncedBeforeTheInputIsRead) {
    const RunResult r = run(with(kSequential, {"missing.txt"}));
    EXPECT_EQ(r.status, 255);
    // regex_match has to cover the whole output, so this fixes the order too: first the warning
    // with its number, then the complaint about the file, and nothing else.
    EXPECT_TRUE(std::regex_match(r.out, std::regex(kSeedWarning + "[0-9]+\nUnable to open the "
                                                                   "input file\n")))
        << r.out;
    EXPECT_TRUE(files().empty());
}

TEST_F(Dispatch, OnlySequentialRunsAndStepTwoDrawASeed) {
    write("data.txt", kData);
    const Args parallel = {"--maxT", "--parallel", "-d", "1", "--binary", "--hlo-mode",
                           "--one-cell-approach", "--h-vs-l", "-n", "2", "-p", "9"};
    const RunResult step2 = run(with(parallel, {"--pstep2", "-p2file", "p1.txt", "data.txt"}));
    // Searching backwards from position 0 can only match at the very start, so the warning must be
    // the first thing printed. The exit status is not checked, and p1.txt is never written here.
    EXPECT_EQ(step2.out.rfind(kSeedWarning, 0), 0u) << step2.out;
    for (const Args& step : {Args{"--pstep1"}, Args{"--pstep3", "-p3amount", "1"}}) {
        const RunResult r = run(with(with(parallel, step), {"-r", "0", "data.txt"}));
        EXPECT_EQ(r.out.find("WARNING!"), std::string::npos) << r.out;
    }
    const RunResult seeded = run(with(kSequential, {"-r", "5", "data.txt"}));
    EXPECT_EQ(seeded.out.find("WARNING!"), std::string::npos);
}

TEST_F(Dispatch, ResultFileIsNamedAfterTheInputWithoutItsLastFourCharacters) {
    // "run.input" loses "nput" and gives "run.i_output.txt", so what is cut is a number of
    // characters and not an extension. "abc" is shorter than four characters and stays whole,
    // while "abcd" loses everything and leaves just the suffix.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"data.txt", "data_output.txt"}, {"run.input", "run.i_output.txt"}, {"abc", "abc_output.txt"},
        {"abcd", "_output.txt"}};
    for (const auto& [input, result] : names) {
        write(input, kData);
        const RunResult r = run(with(kSequential, {"-r", "3", input}));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(exists(result)) << input;
        // Both files go before the next name is tried, so each pass starts without earlier files.
        std::filesystem::remove(dir / input);
        std::filesystem::remove(dir / result);
    }
    // An explicit "-o" wins; parallel step 1 writes no result file.
    write("data.txt", kData);
    EXPECT_EQ(run(with(kSequential, {"-r", "3", "-o", "mine.txt", "data.txt"})).status, 0);
    EXPECT_TRUE(exists("mine.txt"));
    EXPECT_FALSE(exists("data_output.txt"));
}

TEST_F(Dispatch, DataFileErrorsEndWith255AndWriteNothing) {
    write("data.txt", "T a b\n1 0 1\n0 1\n");
    const RunResult r = run(with(kSequential, {"-r", "3", "data.txt"}));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "ERROR! In the input file data.txt, line 3: 1 genotype fields where the header "
              "names 2 markers\n");
    EXPECT_EQ(files(), Args{"data.txt"});
}

TEST_F(Dispatch, UnknownFilterNameEndsWith255) {
    write("data.txt", kData);
    Args args = kSequential;
    // Entry 3 is the value after "-d" in the shared options; if their order changes, this index
    // has to follow.
    args[3] = "2";
    // Column a exists in the data, so the message names only zz.
    const RunResult r = run(with(args, {"-r", "3", "-f", "a,zz", "data.txt"}));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "ERROR! The following column name passed to the -f option was not found: zz\n");
}

TEST_F(Dispatch, CommandLineErrorsEndWith255BeforeAnyFileIsRead) {
    // The same mode given twice already counts as using more than one of the group. data.txt does
    // not exist here, yet the message is about the options, which shows that they are checked
    // first.
    const RunResult r = run({"--maxT", "--sequential", "--hlo-mode", "--hlo-mode", "data.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "ERROR! You can only use one of the following options:\n"
              "--hlo-mode, --multi-mode, --kiv-like-mode, --traditional-mode\n");
    // The ped file is missing and so are the map and output options, but the survival data type is
    // what gets reported.
    const RunResult conversion = run({"--plink2zovek", "-ped", "a.ped", "--survival"});
    EXPECT_EQ(conversion.status, 255);
    EXPECT_EQ(conversion.out, "ERROR! Plink conversion not implemented for survival datasets\n");
}

}  // namespace
}  // namespace zovek_test
