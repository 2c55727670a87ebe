// gzip-compressed data files, and data files read from pipes, through the real binary: the run
// gives the very output and files of the plain file, whatever wrote the gzip file, and a gzip
// file that ends early or is corrupt ends the run with a message naming it and no file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

/// A survival data file of `subjects` subjects and 12 markers with a few missing genotypes,
/// CRLF line ends and awkward spacing on some lines.
std::string survivalData(int subjects, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> code(0, 2);
    std::uniform_real_distribution<double> time(0.5, 30.0);
    std::ostringstream out;
    out << "time status";
    for (int m = 0; m < 12; ++m) out << " m" << m;
    out << '\n';
    for (int s = 0; s < subjects; ++s) {
        out << (s % 17 == 0 ? "  " : "") << time(generator) << ' ' << (s % 3 != 0);
        for (int m = 0; m < 12; ++m) {
            out << (m == 5 && s % 4 == 0 ? "   " : " ") << (s % 23 == m ? -9 : code(generator));
        }
        out << (s % 5 == 0 ? "\r\n" : "\n");
    }
    return out.str();
}

Args scan(const std::string& result, const std::string& dataFile) {
    return {"--maxT", "--sequential", "-d", "2", "--survival", "--hlo-mode",
            "--one-cell-approach", "--h-vs-l", "-m", "5", "-n", "4", "-p", "40",
            "-r", "9", "-o", result, dataFile};
}

class CompressedInput : public ZovekRun {
protected:
    void SetUp() override {
        ZovekRun::SetUp();
        write("data.txt", survivalData(240, 5));
        plain_ = run(scan("plain_result.txt", "data.txt"));
        ASSERT_EQ(plain_.status, 0) << plain_.out;
        ASSERT_EQ(plain_.out, "");
        plainResult_ = read("plain_result.txt");
    }

    /// Runs `command` with sh in the test's folder.
    void shell(const std::string& command) const {
        const RunResult r = runProgram("/bin/sh", {"-c", command}, dir);
        ASSERT_EQ(r.status, 0) << command << ": " << r.err;
    }

    /// Runs the scan on `dataFile` and expects the plain file's run, leaving `result` alone
    /// beside the files that were there.
    void expectThePlainRun(const std::string& dataFile, const std::string& result) const {
        const auto before = files();
        const RunResult r = run(scan(result, dataFile));
        EXPECT_EQ(r.status, plain_.status) << dataFile << ": " << r.out;
        EXPECT_EQ(r.out, plain_.out) << dataFile;
        EXPECT_EQ(r.err, plain_.err) << dataFile;
        EXPECT_EQ(read(result), plainResult_) << dataFile;
        auto expected = before;
        expected.push_back(result);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files(), expected) << dataFile;
    }

    /// Runs the scan on `dataFile` and expects it refused with one line matching `message`,
    /// status 255 and no file written.
    void expectRefused(const std::string& dataFile, const std::string& message) const {
        const auto before = files();
        const RunResult r = run(scan("result.txt", dataFile));
        EXPECT_EQ(r.status, 255) << dataFile;
        EXPECT_TRUE(std::regex_match(r.out, std::regex(message + "\n"))) << r.out;
        EXPECT_EQ(files(), before) << dataFile;
    }

    /// Feeds `content` through the FIFO `name` to a run on it, as a pipe would.
    void expectThePlainRunThroughAFifo(const std::string& name, const std::string& content,
                                       const std::string& result) const {
        const fs::path fifo = dir / name;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            for (std::size_t done = 0; done < content.size();) {
                const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
                if (wrote <= 0) break;
                done += static_cast<std::size_t>(wrote);
            }
            close(fd);
        });
        const RunResult r = run(scan(result, name));
        // Should the run not have opened the FIFO, this lets the writer's open return; the text
        // fits in the pipe.
        const int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (unblock >= 0) close(unblock);
        EXPECT_EQ(r.status, 0) << name << ": " << r.out;
        EXPECT_EQ(r.out, plain_.out);
        EXPECT_EQ(read(result), plainResult_) << name;
    }

    RunResult plain_;
    std::string plainResult_;
};

TEST_F(CompressedInput, GzipFileGivesThePlainRunWhateverItsName) {
    shell("gzip -c data.txt > data.txt.gz && cp data.txt.gz data.dat");
    expectThePlainRun("data.txt.gz", "gz_result.txt");
    expectThePlainRun("data.dat", "dat_result.txt");
}

TEST_F(CompressedInput, ConcatenatedMembersReadWhole) {
    // Cut inside a line, with an empty member between the parts.
    shell("head -c 1000 data.txt | gzip -1 -c > parts.gz && printf '' | gzip -c >> parts.gz && "
          "tail -c +1001 data.txt | gzip -9 -c >> parts.gz");
    expectThePlainRun("parts.gz", "parts_result.txt");
}

TEST_F(CompressedInput, BgzipFileGivesThePlainRun) {
    if (runProgram("/bin/sh", {"-c", "command -v bgzip"}, dir).status != 0) {
        GTEST_SKIP() << "bgzip (package tabix) is not installed";
    }
    // Small blocks make many members.
    shell("bgzip -c data.txt > data.bgz");
    expectThePlainRun("data.bgz", "bgz_result.txt");
}

TEST_F(CompressedInput, PlainAndGzipTextThroughAFifo) {
    const std::string text = read("data.txt");
    expectThePlainRunThroughAFifo("plain_fifo", text, "fifo_result.txt");
    shell("gzip -c data.txt > data.gz");
    expectThePlainRunThroughAFifo("gzip_fifo", read("data.gz"), "gzip_fifo_result.txt");
}

TEST_F(CompressedInput, TruncatedGzipEndsTheRunWithItsLine) {
    shell("gzip -c data.txt > data.gz");
    const std::string packed = read("data.gz");
    // Without the trailer every line is there: the end comes after the last one.
    write("no_trailer.gz", packed.substr(0, packed.size() - 8));
    expectRefused("no_trailer.gz",
                  "ERROR! In the input file no_trailer\\.gz, line 242: the gzip-compressed text "
                  "ends early \\(the file is truncated\\)");
    write("half.gz", packed.substr(0, packed.size() / 2));
    expectRefused("half.gz",
                  "ERROR! In the input file half\\.gz, line [0-9]+: the "
                  "gzip-compressed text ends early \\(the file is truncated\\)");
}

TEST_F(CompressedInput, CorruptGzipEndsTheRunNamingTheFile) {
    shell("gzip -c data.txt > data.gz");
    const std::string packed = read("data.gz");
    std::string wrongCheck = packed;
    wrongCheck[packed.size() - 8] = static_cast<char>(wrongCheck[packed.size() - 8] ^ 0x40);
    write("check.gz", wrongCheck);
    expectRefused("check.gz",
                  "ERROR! In the input file check\\.gz, line 242: the "
                  "gzip-compressed text is corrupt \\(incorrect data check\\)");
    // Damage inside the compressed data is found by zlib, or makes text that is refused as
    // any malformed line is; either way the message names the file and a line.
    for (const std::size_t at : {std::size_t{40}, packed.size() / 2, packed.size() - 30}) {
        std::string damaged = packed;
        for (std::size_t k = at; k < at + 6; ++k) damaged[k] = static_cast<char>(~damaged[k]);
        write("damaged.gz", damaged);
        expectRefused("damaged.gz", "ERROR! In the input file damaged\\.gz, line [0-9]+: .*");
        fs::remove(dir / "damaged.gz");
    }
}

}  // namespace
}  // namespace zovek_test
