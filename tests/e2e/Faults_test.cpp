// Faults during a run: a full disk, an output folder that disappears, a signal in the middle of
// the permutations. The run never ends with status 0 and never leaves a truncated file under
// the real name.
#include <sys/stat.h>

#include <csignal>

#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

using Args = std::vector<std::string>;

/// A binary pair scan of 120 markers (7140 pairs) whose 65535 permutations take far longer
/// than the tests wait.
std::string longScanData() {
    std::string data = "T";
    for (int m = 0; m < 120; ++m) data += " m" + std::to_string(m);
    data += "\n";
    unsigned state = 7;
    for (int s = 0; s < 300; ++s) {
        data += std::to_string(s % 2);
        for (int m = 0; m < 120; ++m) {
            state = state * 1103515245u + 12345u;
            data += " " + std::to_string((state >> 16) % 3);
        }
        data += "\n";
    }
    return data;
}

Args scan(const std::string& permutations, const std::string& out) {
    return {"--maxT", "--sequential", "-d", "2", "--binary", "--hlo-mode",
            "--one-cell-approach", "--h-vs-l", "-n", "5", "-p", permutations, "-r", "3",
            "-o", out, "data.txt"};
}

class Faults : public ZovekRun {};

TEST_F(Faults, FullDiskEndsWithAnErrorAndLeavesTheDeviceAlone) {
    write("data.txt", "T a b\n1 0 1\n0 1 2\n1 2 0\n");
    const RunResult r = run(scan("9", "/dev/full"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "ERROR! Unable to write the file /dev/full\n");
    struct stat status;
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/full was replaced";
}

TEST_F(Faults, UnwritableOutputFolderEndsWithAnErrorAndNoFile) {
    // The result file is opened only once every permutation is counted, so a folder that is
    // gone by then is what this run meets.
    write("data.txt", "T a b\n1 0 1\n0 1 2\n1 2 0\n");
    const RunResult r = run(scan("9", "gone/result.txt"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Unable to open outfile\n");
    EXPECT_EQ(files(), Args{"data.txt"});
}

TEST_F(Faults, SignalsDuringThePermutationsEndWithTheSignalsStatus) {
    write("data.txt", longScanData());
    for (const int signal : {SIGTERM, SIGINT}) {
        const RunResult r = runAndSignal(scan("65535", "result.txt"), signal, 400);
        EXPECT_EQ(r.status, 128 + signal);
        EXPECT_EQ(files(), Args{"data.txt"});
    }
}

}  // namespace
}  // namespace zovek_test
