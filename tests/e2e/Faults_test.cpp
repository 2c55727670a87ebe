// Faults during a run: a full disk, an output folder that disappears, a signal in the middle of
// the permutations or of a conversion, the temporary files that killed runs left behind. The
// run never ends with status 0 and never leaves a truncated file under the real name, nor a
// temporary file beside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "ConversionInputs.hpp"
#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

Args scan(const std::string& permutations, const std::string& out) {
    return {"--maxT", "--sequential", "-d", "2", "--binary", "--hlo-mode",
            "--one-cell-approach", "--h-vs-l", "-n", "5", "-p", permutations, "-r", "3",
            "-o", out, "data.txt"};
}

/// The id of a process that has ended.
pid_t endedProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

/// The process id in the name of the first temporary file of `target` to appear in `folder`,
/// or 0 when none appears within a minute.
pid_t awaitTemporaryFile(const fs::path& folder, const std::string& target) {
    const std::string stem = target + ".zovek-tmp-";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (name.compare(0, stem.size(), stem) == 0) return std::stoi(name.substr(stem.size()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

class Faults : public ZovekRun {
protected:
    void restart() const {
        fs::remove_all(dir);
        fs::create_directory(dir);
    }
};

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
    // The result file's folder is checked before the scan, with the message the writer gives.
    write("data.txt", "T a b\n1 0 1\n0 1 2\n1 2 0\n");
    const RunResult r = run(scan("9", "gone/result.txt"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Unable to open outfile\n");
    EXPECT_EQ(files(), Args{"data.txt"});
}

TEST_F(Faults, SignalsDuringThePermutationsEndWithTheSignalsStatus) {
    write("data.txt", pairScanData(300, 120, 7));  // 7140 pairs
    for (const int signal : {SIGTERM, SIGINT}) {
        const RunResult r = runAndSignal(scan("65535", "result.txt"), signal, 400);
        EXPECT_EQ(r.status, 128 + signal);
        EXPECT_EQ(files(), Args{"data.txt"});
    }
}

TEST_F(Faults, SignalsDuringAConversionRemoveItsTemporaryFiles) {
    for (const PlinkForm form : {PlinkForm::PedMap, PlinkForm::Binary}) {
        for (const int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(formName(form)) + ", signal " + std::to_string(signal));
            restart();
            for (const auto& [name, content] : plinkFiles(form, "x", {"m1", "m2"})) {
                write(name, content);
            }
            write("codes.txt", "earlier codes\n");
            // A data file that is a pipe nobody reads holds the run in its opening, while the
            // translation file waits complete under its temporary name.
            ASSERT_EQ(mkfifo((dir / "data.pipe").c_str(), 0644), 0);
            const auto before = snapshotFiles(dir);

            RunResult r;
            std::thread conversion(
                [&] { r = run(conversionArgs(form, "x", "data.pipe", "codes.txt")); });
            const pid_t pid = awaitTemporaryFile(dir, "codes.txt");
            if (pid > 0) {
                kill(pid, signal);
            } else {
                // Lets the run through its pipe, so that it ends.
                close(open((dir / "data.pipe").c_str(), O_RDONLY | O_NONBLOCK));
            }
            conversion.join();
            ASSERT_GT(pid, 0) << "no temporary file appeared";
            EXPECT_EQ(r.status, 128 + signal);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(snapshotFiles(dir), before);
        }
    }
}

struct StaleFilesCase {
    const char* name;
    std::map<std::string, std::string> inputs;
    Args args;
    Args outputs;
};

TEST_F(Faults, TemporaryFilesOfEndedRunsAreRemovedThoseOfLiveRunsKept) {
    const std::string ended = std::to_string(endedProcess());
    const std::string live = std::to_string(getpid());
    const std::vector<StaleFilesCase> cases = {
        {"analysis",
         {{"data.txt", "T a b\n1 0 1\n0 1 2\n1 2 0\n"}},
         scan("9", "result.txt"),
         {"result.txt"}},
        {"conversion",
         plinkFiles(PlinkForm::PedMap, "x", {"m1", "m2"}),
         conversionArgs(PlinkForm::PedMap, "x", "data.txt", "codes.txt"),
         {"data.txt", "codes.txt"}},
    };
    for (const StaleFilesCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        Args expected = {"other.txt.zovek-tmp-" + ended};
        for (const auto& [name, content] : c.inputs) {
            write(name, content);
            expected.push_back(name);
        }
        write(expected.front(), "another output's\n");
        for (const std::string& output : c.outputs) {
            write(output + ".zovek-tmp-" + ended, "ended run's\n");
            write(output + ".zovek-old-" + ended, "ended run's earlier file\n");
            write(output + ".zovek-tmp-" + live, "live run's\n");
            write(output + ".zovek-tmp-" + ended + "x", "not a run's\n");
            expected.insert(expected.end(), {output, output + ".zovek-tmp-" + live,
                                             output + ".zovek-tmp-" + ended + "x"});
        }
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.out;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files(), expected);
        EXPECT_EQ(read(c.outputs.front() + ".zovek-tmp-" + live), "live run's\n");
    }
}

}  // namespace
}  // namespace zovek_test
