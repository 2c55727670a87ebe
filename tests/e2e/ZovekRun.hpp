// Test fixture that runs the real zovek binary in a fresh temporary folder and captures its
// standard output, standard error, exit status and the files it leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zovek_test {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

/// `args` followed by `extra`: a command line built from a base and its variations.
inline Args with(Args args, const Args& extra) {
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

struct RunResult {
    int status = -1;  ///< exit status, or 128 + signal number
    std::string out;  ///< standard output
    std::string err;  ///< standard error
};

/// Runs `binary` with `args` in `workDir`, standard input from /dev/null. With `signal` set,
/// sends it to the process `signalAfterMs` milliseconds after the start.
RunResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                     const fs::path& workDir, int signal = 0, int signalAfterMs = 0);

std::string readWholeFile(const fs::path& path);

/// A binary data file of `subjects` subjects (alternately affected) and `markers` markers m0..
/// with codes 0 to 2 from a fixed linear congruential generator started at `seed`: a pair scan
/// whose tens of thousands of permutations take far longer than a test waits.
std::string pairScanData(int subjects, int markers, unsigned seed);
void writeWholeFile(const fs::path& path, const std::string& content);

/// Every regular file below `root`, by path relative to it, with its content.
std::map<std::string, std::string> snapshotFiles(const fs::path& root);

class ZovekRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs zovek with the given arguments inside the test's folder.
    RunResult run(const std::vector<std::string>& args) const;
    /// The same, sending `signal` after `afterMs` milliseconds.
    RunResult runAndSignal(const std::vector<std::string>& args, int signal, int afterMs) const;

    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    /// Names of all files in the test's folder.
    std::vector<std::string> files() const;

    fs::path dir;
};

}  // namespace zovek_test
