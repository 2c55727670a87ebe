// Output files appear under their real name only when complete; links and devices survive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AtomicOutputFile.hpp"
#include "app/ZovekError.hpp"
#include "TempFolder.hpp"

namespace zovek {
namespace {

namespace fs = std::filesystem;

class AtomicOutputFileTest : public ::testing::Test, protected TempFolder {
protected:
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

}  // namespace
}  // namespace zovek
