// Runs that would silently do something other than asked, or lose hours of work, end at once
// with a message instead: option values that do not fit their 16-bit settings, empty file
// names, numbers and line ends the readers must not misread, and output files that cannot be
// created, found before the first statistic rather than after the last permutation.
#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

using Files = std::map<std::string, std::string>;

/// A binary pair scan of 60 markers (1770 pairs): its 65535 permutations take minutes.
std::string longScanData() { return pairScanData(200, 60, 5); }

// Leaves out the input file, the mode and the permutation count, which each test appends. A case
// may append an option already set here, as -n 70000 after this -n 3, and then expects the run to
// act on the later value.
const Args kPairs = {"--maxT", "-d", "2", "--binary", "--hlo-mode", "--one-cell-approach",
                     "--h-vs-l", "-n", "3"};
const Args kSequential = with(kPairs, {"--sequential", "-r", "5"});

// The refusal tests hand tables of cases to expectRefused, which runs them one after another in
// the same working folder. The other tests call run themselves.
class GuardRails : public ZovekRun {
protected:
    // The inputs are written before the run and must be the only files there after it. The out
    // text is compared with the whole standard output, so any extra progress line fails the case.
    // The name only labels failures.
    struct Case {
        const char* name;
        Files inputs;
        Args args;
        std::string out;
    };

    /// Each case fails with status 255 and exactly its message, and leaves only its inputs.
    void expectRefused(const std::vector<Case>& cases) {
        // The checks inside are EXPECT, not ASSERT, so a failing case still reaches the clean-up
        // at the end of the loop and the remaining cases run.
        for (const Case& c : cases) {
            for (const auto& [name, content] : c.inputs) write(name, content);
            const RunResult r = run(c.args);
            EXPECT_EQ(r.status, 255) << c.name;
            EXPECT_EQ(r.out, c.out) << c.name;
            // The map yields its names in sorted order, for example data.txt before x, and the
            // comparison with files() depends on that order.
            std::vector<std::string> inputs;
            for (const auto& input : c.inputs) inputs.push_back(input.first);
            EXPECT_EQ(files(), inputs) << c.name;
            // Without this a topfile.txt of one case would still be there for the next. Only the
            // inputs are removed, so a file that a run wrongly leaves behind makes the later cases
            // of the table fail too.
            for (const auto& input : c.inputs) fs::remove(dir / input.first);
        }
    }
};

// Cut to 16 bits, 100000 would become 34464, -2 would become 65534 and 65538 would become 2, the
// very dimension kPairs asks for, so a truncated value could pass for a normal run. Each empty
// name is tried in the mode that writes that file.
TEST_F(GuardRails, ValuesThatDoNotFitTheirSettingsEndTheRun) {
    // A small valid file, so that the option under test is the only reason for a refusal.
    const Files data = {{"data.txt", "T a b\n1 0 1\n0 1 2\n1 2 0\n"}};
    expectRefused({
        {"100000 permutations", data, with(kSequential, {"-p", "100000", "data.txt"}),
         "ERROR! The -p option takes a number from 1 to 65535; 100000 does not fit\n"},
        {"70000 results", data, with(kSequential, {"-p", "9", "-n", "70000", "data.txt"}),
         "ERROR! The -n option takes a number from 1 to 65535; 70000 does not fit\n"},
        {"dimension 65538", data, with(kSequential, {"-p", "9", "-d", "65538", "data.txt"}),
         "ERROR! The -d option takes a number from 1 to 65535; 65538 does not fit\n"},
        {"negative group size", data, with(kSequential, {"-p", "9", "-m", "-2", "data.txt"}),
         "ERROR! The -m option takes a number from 2 to 65535; -2 does not fit\n"},
        {"empty result name", data, with(kSequential, {"-p", "9", "-o", "", "data.txt"}),
         "ERROR! The -o option needs a file name, not an empty text\n"},
        {"empty top file name", data,
         with(kPairs, {"--parallel", "--pstep1", "-p1file", "", "data.txt"}),
         "ERROR! The -p1file option needs a file name, not an empty text\n"},
        {"empty permutation file name", data,
         with(kPairs, {"--parallel", "--pstep2", "-p", "9", "-r", "1", "-p2file", "", "data.txt"}),
         "ERROR! The -p2file option needs a file name, not an empty text\n"},
    });
}

TEST_F(GuardRails, InputsThatWouldBeMisreadAreRefusedWithTheirCause) {
    // Spelled out in full because kPairs already carries --binary and -d 2, which do not suit a
    // real-valued trait and a single marker.
    const Args continuous = {"--maxT", "--sequential", "-d", "1", "--continuous", "--hlo-mode",
                             "--one-cell-approach", "--h-vs-l", "-n", "2", "-p", "9", "-r", "5",
                             "data.txt"};
    // There is no -p1file here, so the run reads its default name, topfile.txt, which is the name
    // the cases below give their file.
    const Args step2 = with(kPairs, {"--parallel", "--pstep2", "-p", "9", "-r", "1", "-p2file",
                                     "p.txt", "data.txt"});
    const std::string pairs = "T a b\n1 0 1\n0 1 2\n1 2 0\n";
    expectRefused({
        {"hexadecimal trait", {{"data.txt", "y a\n1.5 0\n0x1 1\n"}}, continuous,
         "ERROR! In the input file data.txt, line 3: the trait field \"0x1\" is not a real "
         "number\n"},
        {"tab-separated line", {{"data.txt", "y a\n1.5\t0\n"}}, continuous,
         "ERROR! In the input file data.txt, line 2: the trait field \"1.5\\t0\" is not a real "
         "number (the line holds a tab: fields are separated by spaces)\n"},
        {"NaN in the top file", {{"data.txt", pairs}, {"topfile.txt", "0 1 5\n1 0 nan\n"}}, step2,
         "ERROR! Line 2 of the topfile topfile.txt holds a statistic that no scan gives: nan\n"},
        {"negative top statistic", {{"data.txt", pairs}, {"topfile.txt", "0 1 -1e308\n"}}, step2,
         "ERROR! Line 1 of the topfile topfile.txt holds a statistic that no scan gives: "
         "-1e308\n"},
    });
}

// Standard output keeps a fixed text, while standard error adds the file name and the system's own
// reason. The ending is the platform's text for a file that does not exist, so it depends on the
// platform and its language setting.
TEST_F(GuardRails, AMissingInputFileIsNamedOnStandardError) {
    const RunResult r = run(with(kSequential, {"-p", "9", "absent.txt"}));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Unable to open the input file\n");
    EXPECT_EQ(r.err, "zovek: cannot open the input file absent.txt: No such file or directory\n");
}

TEST_F(GuardRails, WindowsLineEndsGiveTheSameRun) {
    // The cut at 4000 characters keeps the runs short but can fall inside a line. Keeping
    // everything up to the last line end drops that partial line, which would otherwise have too
    // few fields.
    const std::string data = longScanData().substr(0, 4000);
    const std::string lines = data.substr(0, data.rfind('\n') + 1);
    std::string windows;
    for (const char c : lines) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write("unix.txt", lines);
    write("windows.txt", windows);
    // The two runs differ only in their file names, so both the result files and the whole
    // standard output must agree.
    const Args run1 = with(kPairs, {"--sequential", "-p", "19", "-r", "3", "--verbose"});
    const RunResult unix = run(with(run1, {"-o", "unix_out.txt", "unix.txt"}));
    const RunResult dos = run(with(run1, {"-o", "windows_out.txt", "windows.txt"}));
    EXPECT_EQ(unix.status, 0);
    EXPECT_EQ(dos.status, 0) << dos.out;
    EXPECT_EQ(dos.out, unix.out);
    EXPECT_EQ(read("windows_out.txt"), read("unix_out.txt"));

    // The exchange files of a parallel run, too.
    const Args step = with(kPairs, {"--parallel", "-o", "step3_out.txt"});
    // The order matters: step 1 writes topfile.txt, step 2 reads it and writes permut1.txt, and
    // step 3 reads both. ASSERT stops the test at the first step that fails, since the next ones
    // would lack their input.
    ASSERT_EQ(run(with(step, {"--pstep1", "unix.txt"})).status, 0);
    ASSERT_EQ(run(with(step, {"--pstep2", "-p", "7", "-r", "1", "-p2file", "permut1.txt",
                              "unix.txt"})).status, 0);
    ASSERT_EQ(run(with(step, {"--pstep3", "-p", "7", "-p3amount", "1", "unix.txt"})).status, 0);
    // This reference must be read now, before the exchange files are rewritten and the result is
    // removed.
    const std::string expected = read("step3_out.txt");
    // Each file is read completely into text before it is written back under the same name.
    for (const char* name : {"topfile.txt", "permut1.txt"}) {
        std::string text;
        for (const char c : read(name)) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        write(name, text);
    }
    // With the earlier result gone, the comparison below cannot succeed on a leftover file if step
    // 3 writes nothing.
    fs::remove(dir / "step3_out.txt");
    const RunResult r = run(with(step, {"--pstep3", "-p", "7", "-p3amount", "1", "unix.txt"}));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read("step3_out.txt"), expected);
}

TEST_F(GuardRails, OutputsThatCannotBeCreatedAreFoundBeforeTheWork) {
    // Each run would take minutes if it got as far as its permutations.
    const Files data = {{"data.txt", longScanData()}};
    // The step 2 and step 3 cases supply no topfile.txt, and step 3 no permutation files either,
    // yet the expected message is about the output. This fixes the order of the checks: outputs
    // first, then the exchange files. With x an ordinary file, x/y.txt fails although the name
    // before the slash exists.
    expectRefused({
        {"result folder missing", data,
         with(kSequential, {"-p", "65535", "--verbose", "-o", "gone/out.txt", "data.txt"}),
         "Unable to open outfile\n"},
        {"result folder is a file", {{"data.txt", longScanData()}, {"x", ""}},
         with(kSequential, {"-p", "65535", "-o", "x/y.txt", "data.txt"}),
         "Unable to open outfile\n"},
        {"top file folder missing", data,
         with(kPairs, {"--parallel", "--pstep1", "-p1file", "gone/top.txt", "data.txt"}),
         "ERROR! Unable to create the topfile gone/top.txt\n"},
        {"permutation file folder missing", data,
         with(kPairs, {"--parallel", "--pstep2", "-p", "65535", "-r", "1", "-p2file",
                       "gone/p.txt", "data.txt"}),
         "ERROR! Unable to create the permutation file gone/p.txt\n"},
        {"step 3 result folder missing", data,
         with(kPairs, {"--parallel", "--pstep3", "-p", "65535", "-p3amount", "2", "-o",
                       "gone/out.txt", "data.txt"}),
         "Unable to open outfile\n"},
        {"minP result folder missing", data,
         {"--minP", "--sequential", "-d", "2", "--binary", "--hlo-mode", "--one-cell-approach",
          "--h-vs-l", "-n", "3", "-p", "65535", "-r", "5", "-o", "gone/out.txt", "data.txt"},
         "Unable to open outfile\n"},
    });
}

}  // namespace
}  // namespace zovek_test
