// Process and file helpers of the end-to-end fixture.
#include "ZovekRun.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zovek_test {

namespace {

fs::path makeTempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

RunResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                     const fs::path& workDir, int signal, int signalAfterMs) {
    const fs::path captureDir = makeTempDir("zovek-capture-");
    const fs::path outPath = captureDir / "stdout";
    const fs::path errPath = captureDir / "stderr";

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    if (signal != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(signalAfterMs));
        kill(pid, signal);
    }
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);

    RunResult result;
    result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    fs::remove_all(captureDir);
    return result;
}

std::string pairScanData(int subjects, int markers, unsigned seed) {
    std::string data = "T";
    for (int m = 0; m < markers; ++m) data += " m" + std::to_string(m);
    data += "\n";
    unsigned state = seed;
    for (int s = 0; s < subjects; ++s) {
        data += std::to_string(s % 2);
        for (int m = 0; m < markers; ++m) {
            state = state * 1103515245u + 12345u;
            data += " " + std::to_string((state >> 16) % 3);
        }
        data += "\n";
    }
    return data;
}

std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeWholeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::map<std::string, std::string> snapshotFiles(const fs::path& root) {
    std::map<std::string, std::string> result;
    if (!fs::exists(root)) return result;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            result[fs::relative(entry.path(), root).string()] = readWholeFile(entry.path());
        }
    }
    return result;
}

void ZovekRun::SetUp() { dir = makeTempDir("zovek-e2e-"); }

void ZovekRun::TearDown() { fs::remove_all(dir); }

RunResult ZovekRun::run(const std::vector<std::string>& args) const {
    return runProgram(ZOVEK_BINARY, args, dir);
}

RunResult ZovekRun::runAndSignal(const std::vector<std::string>& args, int signal,
                                 int afterMs) const {
    return runProgram(ZOVEK_BINARY, args, dir, signal, afterMs);
}

void ZovekRun::write(const std::string& name, const std::string& content) const {
    writeWholeFile(dir / name, content);
}

std::string ZovekRun::read(const std::string& name) const { return readWholeFile(dir / name); }

bool ZovekRun::exists(const std::string& name) const { return fs::exists(dir / name); }

std::vector<std::string> ZovekRun::files() const {
    std::vector<std::string> names;
    for (const auto& [name, content] : snapshotFiles(dir)) names.push_back(name);
    return names;
}

}  // namespace zovek_test
