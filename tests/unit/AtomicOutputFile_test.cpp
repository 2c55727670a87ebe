// Output files appear under their real name only when complete; links and devices survive;
// pairs of files change together or not at all; the temporary files of ended runs go.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/AtomicOutputFile.hpp"
#include "app/ZovekError.hpp"
#include "TempFolder.hpp"

namespace zovek {
namespace {

namespace fs = std::filesystem;

class AtomicOutputFileTest : public ::testing::Test, protected TempFolder {
protected:
    /// Every name in the folder with its content, folders as "/".
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> names;
        for (const std::string& name : files()) {
            names[name] = fs::is_directory(dir / name) ? "/" : read(name);
        }
        return names;
    }

    std::string content(const fs::path& path) const {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(AtomicOutputFileTest, RealNameAppearsOnlyAtCommit) {
    const fs::path path = dir / "result.txt";
    {
        AtomicOutputFile file(path.string(), "cannot open");
        file.stream() << "line\n";
        EXPECT_FALSE(fs::exists(path));
        file.commit();
    }
    EXPECT_EQ(content(path), "line\n");
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(AtomicOutputFileTest, AbandonedFileLeavesTheOldContentAndNoTemporary) {
    const fs::path path = dir / "result.txt";
    std::ofstream(path) << "old\n";
    {
        AtomicOutputFile file(path.string(), "cannot open");
        file.stream() << "new\n";
    }
    EXPECT_EQ(content(path), "old\n");
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(AtomicOutputFileTest, LinkKeepsPointingAtTheRewrittenFile) {
    const fs::path target = dir / "real.txt";
    const fs::path link = dir / "link.txt";
    std::ofstream(target) << "old\n";
    fs::create_symlink(target, link);
    AtomicOutputFile file(link.string(), "cannot open");
    file.stream() << "new\n";
    file.commit();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(content(target), "new\n");
}

TEST_F(AtomicOutputFileTest, FailuresCarryTheirMessages) {
    try {
        AtomicOutputFile file((dir / "missing" / "x.txt").string(), "Unable to open outfile");
        FAIL() << "opened";
    } catch (const ZovekError& e) {
        EXPECT_STREQ(e.what(), "Unable to open outfile");
    }
    AtomicOutputFile full("/dev/full", "cannot open");
    full.stream() << std::string(1 << 16, 'x');
    try {
        full.commit();
        FAIL() << "committed";
    } catch (const ZovekError& e) {
        EXPECT_STREQ(e.what(), "ERROR! Unable to write the file /dev/full");
    }
    struct stat status;
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(AtomicOutputFileTest, PairGetsBothRealNamesAtOnce) {
    write("second.txt", "old second\n");
    AtomicOutputFile first(path("first.txt"), "cannot open");
    AtomicOutputFile second(path("second.txt"), "cannot open");
    first.stream() << "new first\n";
    second.stream() << "new second\n";
    commitTogether(first, second);
    EXPECT_EQ(read("first.txt"), "new first\n");
    EXPECT_EQ(read("second.txt"), "new second\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"first.txt", "second.txt"}));
}

struct PairFault {
    const char* name;
    bool firstExisted;       ///< first.txt held a file before the commit
    const char* folder;      ///< the real name that is a folder, or nullptr
    bool secondRenameFails;  ///< the temporary file of the second vanishes before the commit
    const char* failed;      ///< the file the message names
};

TEST_F(AtomicOutputFileTest, FailedPairLeavesBothEarlierFiles) {
    const PairFault faults[] = {
        {"first is a folder", false, "first.txt", false, "first.txt"},
        {"second is a folder", true, "second.txt", false, "second.txt"},
        {"second rename fails, first existed", true, nullptr, true, "second.txt"},
        {"second rename fails, first did not exist", false, nullptr, true, "second.txt"},
    };
    for (const PairFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        clear();
        if (fault.firstExisted) write("first.txt", "old first\n");
        write("second.txt", "old second\n");
        if (fault.folder) {
            fs::remove(dir / fault.folder);
            fs::create_directory(dir / fault.folder);
        }
        const auto before = snapshot();

        std::string message = "committed";
        {
            AtomicOutputFile first(path("first.txt"), "cannot open");
            AtomicOutputFile second(path("second.txt"), "cannot open");
            first.stream() << "new first\n";
            second.stream() << "new second\n";
            if (fault.secondRenameFails) {
                fs::remove(path("second.txt") + ".zovek-tmp-" + std::to_string(getpid()));
            }
            try {
                commitTogether(first, second);
            } catch (const ZovekError& e) {
                message = e.what();
            }
        }
        EXPECT_EQ(message, "ERROR! Unable to write the file " + path(fault.failed));
        EXPECT_EQ(snapshot(), before);
    }
}

/// The id of a process that has ended.
pid_t endedProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(AtomicOutputFileTest, TemporaryFilesOfEndedRunsGoThoseOfLiveRunsStay) {
    const std::string ended = std::to_string(endedProcess());
    const std::string live = std::to_string(getppid());
    const std::vector<std::string> removed = {
        "result.txt.zovek-tmp-" + ended,
        "result.txt.zovek-old-" + ended,
    };
    const std::vector<std::string> kept = {
        "result.txt.zovek-tmp-" + live,    // a live run's
        "result.txt.zovek-old-" + live,    // a live run's earlier file
        "other.txt.zovek-tmp-" + ended,    // another output's
        "aresult.txt.zovek-tmp-" + ended,  // another output's, with the same end
        "result.txt.zovek-tmp-" + ended + ".x",
        "result.txt.zovek-tmp--" + ended,
        "result.txt.zovek-tmp-",
        "result.txt.zovek-tmp-99999999999999999999",
    };
    for (const std::string& name : removed) write(name, "stale\n");
    for (const std::string& name : kept) write(name, "kept\n");
    AtomicOutputFile file(path("result.txt"), "cannot open");
    file.stream() << "line\n";
    file.commit();
    std::vector<std::string> expected = kept;
    expected.push_back("result.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
}

}  // namespace
}  // namespace zovek
