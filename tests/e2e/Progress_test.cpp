// Progress goes to standard error only, when forced or when standard error is a terminal, and
// changes neither standard output nor any file.
#include <csignal>
#include <regex>
#include <set>

#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

class Progress : public ZovekRun {
protected:
    RunResult runWith(const Args& extra) {
        Args args = {"--maxT", "--sequential", "-d", "2", "--binary", "--hlo-mode",
                     "--one-cell-approach", "--h-vs-l", "-n", "3", "-p", "20", "-r", "9",
                     "--verbose"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("data.txt");
        return run(args);
    }
};

TEST_F(Progress, OnlyOnStandardErrorAndNeverChangesTheOutput) {
    std::string data = "T a b c d\n";
    for (int s = 0; s < 60; ++s) {
        data += std::to_string(s % 3 == 0) + " " + std::to_string(s % 3) + " " +
                std::to_string((s / 3) % 3) + " " + std::to_string((s * 7) % 3) + " " +
                std::to_string((s / 2) % 2) + "\n";
    }
    write("data.txt", data);

    const RunResult quiet = runWith({});  // standard error is a file here, not a terminal
    const std::string result = read("data_output.txt");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");

    const RunResult forced = runWith({"--progress"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.out, quiet.out);
    EXPECT_EQ(read("data_output.txt"), result);
    for (const char* phase : {"Scan: ", "Permutations: "}) {
        EXPECT_NE(forced.err.find(phase), std::string::npos) << forced.err;
    }
    EXPECT_NE(forced.err.find("6 candidates in 00:00:0"), std::string::npos) << forced.err;
    EXPECT_NE(forced.err.find("20 permutations in 00:00:0"), std::string::npos) << forced.err;
    EXPECT_EQ(forced.err.back(), '\n');

    const RunResult off = runWith({"--progress", "--no-progress"});
    EXPECT_EQ(off.err, "");
    EXPECT_EQ(off.out, quiet.out);
    EXPECT_EQ(read("data_output.txt"), result);
}

TEST_F(Progress, PermutationsAdvanceWhileTheyRun) {
    // 7140 pairs scan in a moment and a block of their permutations takes little longer, even
    // on a loaded machine under the sanitizers; all 65535 take far longer than the wait, even
    // on a fast machine.
    write("data.txt", pairScanData(300, 120, 11));
    const RunResult r = runAndSignal(
        {"--maxT", "--sequential", "-d", "2", "--binary", "--hlo-mode", "--one-cell-approach",
         "--h-vs-l", "-n", "5", "-p", "65535", "-r", "3", "--threads", "1", "--progress",
         "data.txt"},
        SIGTERM, 4000);
    EXPECT_EQ(r.status, 128 + SIGTERM);
    // Every refreshed line of the phase says how many permutations are done; they must move.
    std::set<std::string> done;
    const std::regex line("Permutations: +[0-9.]+% \\(([0-9]+)/65535 permutations\\)");
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), line);
         it != std::sregex_iterator(); ++it) {
        done.insert((*it)[1]);
    }
    EXPECT_GE(done.size(), 2u) << r.err;
}

TEST_F(Progress, ShownByDefaultWhenStandardErrorIsATerminal) {
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "needs script(1) to make a terminal";
    write("data.txt", "T a b c\n1 0 1 2\n0 1 2 0\n1 2 0 1\n0 0 0 0\n");
    // script(1) runs the command on a pseudo-terminal; standard output goes to a file.
    const RunResult r = runProgram(
        "/usr/bin/script",
        {"-qec",
         std::string(ZOVEK_BINARY) +
             " --maxT --sequential -d 2 --binary --hlo-mode --one-cell-approach --h-vs-l -n 2"
             " -p 5 -r 9 data.txt > out.txt",
         "/dev/null"},
        dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Permutations: 5 permutations in"), std::string::npos) << r.out;
    EXPECT_EQ(read("out.txt"), "");
}

}  // namespace
}  // namespace zovek_test
