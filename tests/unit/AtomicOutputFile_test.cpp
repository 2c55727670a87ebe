// Output files appear under their real name only when complete; links and devices survive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AtomicOutputFile.hpp"
#include "app/ZovekError.hpp"

namespace zovek {
namespace {

namespace fs = std::filesystem;

class AtomicOutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("zovek_atomic_" + std::string(::testing::UnitTest::GetInstance()
                                                   ->current_test_info()
                                                   ->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string content(const fs::path& path) const {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
};

TEST_F(AtomicOutputFileTest, RealNameAppearsOnlyAtCommit) {
    const fs::path path = dir_ / "result.txt";
    {
        AtomicOutputFile file(path.string(), "cannot open");
        file.stream() << "line\n";
        EXPECT_FALSE(fs::exists(path));
        file.commit();
    }
    EXPECT_EQ(content(path), "line\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicOutputFileTest, AbandonedFileLeavesTheOldContentAndNoTemporary) {
    const fs::path path = dir_ / "result.txt";
    std::ofstream(path) << "old\n";
    {
        AtomicOutputFile file(path.string(), "cannot open");
        file.stream() << "new\n";
    }
    EXPECT_EQ(content(path), "old\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicOutputFileTest, LinkKeepsPointingAtTheRewrittenFile) {
    const fs::path target = dir_ / "real.txt";
    const fs::path link = dir_ / "link.txt";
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
        AtomicOutputFile file((dir_ / "missing" / "x.txt").string(), "Unable to open outfile");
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
