// The maxT procedure through the real binary: step-down counts on a case worked out by hand,
// parallel steps reproducing the sequential run, summed step 2 runs, reproducibility from the
// seed, and every failure of a result or exchange file ending with status 255 and no file.
#include <random>
#include <sstream>

#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

/// A binary data file: `markers` markers m0.. with codes 0..2 and a trait whose risk grows by
/// `effect` per code of m0 and m1.
std::string binaryData(int subjects, int markers, unsigned seed, double effect = 0.2) {
    // The fixed seed makes every call with the same arguments return the same text. The standard
    // fixes the generator's numbers but not how the distributions use them, so another standard
    // library may give other data.
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> code(0, 2);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::ostringstream out;
    out << "trait";
    for (int m = 0; m < markers; ++m) out << " m" << m;
    out << '\n';
    for (int s = 0; s < subjects; ++s) {
        std::vector<int> codes(markers);
        for (int& c : codes) c = code(generator);
        // With the default effect the risk runs from 0.15 for codes 0 and 0 to 0.95 for codes 2
        // and 2. With 0.02 it only reaches 0.23. At least two markers are needed, as codes[0] and
        // codes[1] are read without a check.
        out << (uniform(generator) < 0.15 + effect * (codes[0] + codes[1]) ? 1 : 0);
        for (int c : codes) out << ' ' << c;
        out << '\n';
    }
    return out.str();
}

// The dimension must stay at index 2, because OneStepTwoRunReproducesTheSequentialRun replaces
// that element. Eight markers give 28 pairs, of which -n 6 keeps six.
const Args kPairRun = {"--maxT", "-d", "2", "--binary", "--hlo-mode", "--one-cell-approach",
                       "--two-tests", "-m", "5", "-c", "0.2", "-n", "6"};
const Args kSequential = with(kPairRun, {"--sequential", "-p", "60", "-r", "41"});

class MaxTRun : public ZovekRun {
protected:
    // The base set-up goes first, since write needs the working folder. The 8 markers are also
    // part of an expected message below, which refuses the marker index 99.
    void SetUp() override {
        ZovekRun::SetUp();
        write("data.txt", binaryData(90, 8, 7));
    }
    // Success also means a silent run: any text on standard output fails the check. The failure is
    // not fatal, so the calling test goes on.
    void expectSuccess(const Args& args) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
    }
};

// As an example of the statistic, marker b has two subjects with code 1, both affected, which
// gives 2 (1 - 1/2)^2 / (1/4) = 2, and four with code 0, one affected, which gives 4 (1/4 - 1/2)^2
// / (1/4) = 1, together 3.
TEST_F(MaxTRun, StepDownCountsWorkedOutByHand) {
    // Score test of the 2 x 2 table, affected fraction p = 1/2: sum over the two genotype cells
    // of n (f/n - 1/2)^2 / (1/4). Observed: a = 6, b = 3, c = 2/3; a and b are kept.
    // srand(3) and four in-place shuffles give these traits and statistics:
    //   0 1 1 0 0 1   a 2/3  b 0  c 2/3  -> rank 1: max(b, c) = 2/3 < 3; rank 0: 2/3 < 6
    //   0 0 1 1 1 0   a 2/3  b 3  c 2/3  -> rank 1: 3 >= 3 counts;        rank 0: 3 < 6
    //   0 1 0 1 0 1   a 2/3  b 0  c 6    -> c, not kept, reaches both:    both count
    //   0 0 0 1 1 1   a 6    b 3  c 2/3  -> both count
    // Counts 2 and 3: p-values 3/5 and 4/5.
    write("hand.txt", "t a b c\n1 1 1 0\n1 1 1 1\n1 1 0 0\n0 0 0 1\n0 0 0 0\n0 0 0 1\n");
    // The seed 3 and the four permutations must match the table above. The shuffles come from the
    // C library's rand, so a library with another sequence would need the table worked out again.
    expectSuccess({"--maxT", "--sequential", "-d", "1", "--binary", "--traditional-mode",
                   "--association", "--score", "-n", "2", "-p", "4", "-r", "3", "hand.txt"});
    // Without -o the result goes to a name made from the input file, here hand_output.txt. Each
    // p-value is (count + 1) / (permutations + 1), so counts 2 and 3 give 3/5 and 4/5.
    EXPECT_EQ(read("hand_output.txt"),
              "SNP        Chi-square pValue\n"
              "a          6          0.6\n"
              "b          3          0.8\n");
}

TEST_F(MaxTRun, OneStepTwoRunReproducesTheSequentialRun) {
    for (const char* dimension : {"1", "2"}) {
        // A copy is changed so that the shared constant keeps its dimension for the other tests.
        Args pairRun = kPairRun;
        pairRun[2] = dimension;
        expectSuccess(with(pairRun, {"--sequential", "-p", "60", "-r", "41", "-o", "seq.txt",
                                     "data.txt"}));
        // In the second round the files of dimension 1 are still in the folder, so step 1 has to
        // replace the old topfile.txt for the comparison to hold.
        expectSuccess(with(pairRun, {"--parallel", "--pstep1", "data.txt"}));
        EXPECT_FALSE(exists("data_output.txt"));
        // The seed and the permutation count must equal those of the sequential run, 41 and 60, or
        // the two results would rest on different shuffles.
        expectSuccess(with(pairRun, {"--parallel", "--pstep2", "-p", "60", "-r", "41", "-p2file",
                                     "permut1.txt", "data.txt"}));
        expectSuccess(with(pairRun, {"--parallel", "--pstep3", "-p", "60", "-p3amount", "1",
                                     "-o", "par.txt", "data.txt"}));
        EXPECT_EQ(read("par.txt"), read("seq.txt")) << "dimension " << dimension;
        EXPECT_EQ(files(), (std::vector<std::string>{"data.txt", "par.txt", "permut1.txt",
                                                     "seq.txt", "topfile.txt"}));
    }
}

TEST_F(MaxTRun, StepTwoCountsAreSummed) {
    // The weaker effect keeps the counts away from zero. With a strong one, two seeds could both
    // give only zeros and the check that they differ would fail.
    write("data.txt", binaryData(90, 8, 7, 0.02));
    expectSuccess(with(kPairRun, {"--parallel", "--pstep1", "-p1file", "top.txt", "data.txt"}));
    std::vector<std::vector<int>> counts;
    // The names part1.txt to part3.txt are what step 3 looks for when given the prefix part and
    // the amount 3.
    for (const char* seed : {"1", "2", "3"}) {
        const std::string name = std::string("part") + seed + ".txt";
        expectSuccess(with(kPairRun, {"--parallel", "--pstep2", "-p1file", "top.txt", "-p", "20",
                                      "-r", seed, "-p2file", name, "data.txt"}));
        std::istringstream in(read(name));
        counts.emplace_back();
        for (int c; in >> c;) counts.back().push_back(c);
        // There is one count for each of the six kept entries. This has to be an ASSERT because
        // the loop at the end indexes all three lists up to 5.
        ASSERT_EQ(counts.back().size(), 6u);
    }
    EXPECT_NE(counts[0], counts[1]) << "different seeds, different permutations";
    // The count given to step 3 is the total over all files, 3 x 20 = 60, which makes the divisor
    // of the p-values 61.
    expectSuccess(with(kPairRun, {"--parallel", "--pstep3", "-p1file", "top.txt", "-p", "60",
                                  "-p3amount", "3", "-p3prefix", "part", "data.txt"}));

    // The p-values of the result are the monotone sums over the three files.
    std::istringstream result(read("data_output.txt"));
    std::string line;
    std::getline(result, line);
    int previous = 0;
    for (std::size_t x = 0; x < 6; ++x) {
        ASSERT_TRUE(std::getline(result, line));
        // The running maximum keeps p-values from falling down the list: sums of 2, 1 and 5 become
        // 2, 2 and 5, and the first two entries both get 3/61, printed as 0.0492.
        const int sum = std::max(previous, counts[0][x] + counts[1][x] + counts[2][x]);
        previous = sum;
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.3g", (sum + 1.0) / 61.0);
        // The p-value is the last column, so it is whatever follows the last space. It is compared
        // as text, which also fixes its three significant digits.
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), expected) << line;
    }
}

TEST_F(MaxTRun, TheSeedReproducesTheRun) {
    expectSuccess(with(kSequential, {"-o", "first.txt", "data.txt"}));
    expectSuccess(with(kSequential, {"-o", "second.txt", "data.txt"}));
    EXPECT_EQ(read("first.txt"), read("second.txt"));
}

TEST_F(MaxTRun, FailedFilesEndTheRunAndLeaveNothing) {
    // Both files are valid and match, two entries and two counts, and stay for all cases. The name
    // top.txt is not the default one, so a step 2 run without -p1file finds no top file.
    write("top.txt", "0 1 5.5\n0 2 4.5\n");
    write("permut1.txt", "1\n2\n");
    const Args step2 = with(kPairRun, {"--parallel", "--pstep2", "-p", "5", "-r", "1"});
    // An amount of 2 makes step 3 look for permut2.txt as well, which exists only in the cases
    // that add it. Some cases append a second -p1file to override top.txt.
    const Args step3 = with(kPairRun, {"--parallel", "--pstep3", "-p", "5", "-p3amount", "2",
                                       "-p1file", "top.txt"});
    struct Case {
        Args args;
        std::map<std::string, std::string> extraFiles;
        std::string out;
    };
    // In the overflow case entry 1 has the count 1 from permut1.txt and 65535 from permut2.txt,
    // and the sum 65536 no longer fits 16 bits. The marker index 99 is refused because 8 markers
    // allow only 0 to 7.
    const std::vector<Case> cases = {
        {with(kSequential, {"-o", "no/out.txt", "data.txt"}), {}, "Unable to open outfile\n"},
        {with(kPairRun, {"--parallel", "--pstep1", "-p1file", "no/top.txt", "data.txt"}),
         {},
         "ERROR! Unable to create the topfile no/top.txt\n"},
        {with(step2, {"-p2file", "p.txt", "data.txt"}), {}, "Unable to open the topfile\n"},
        {with(step2, {"-p1file", "top.txt", "-p2file", "no/p.txt", "data.txt"}),
         {},
         "ERROR! Unable to create the permutation file no/p.txt\n"},
        {with(step2, {"-p1file", "bad.txt", "-p2file", "p.txt", "data.txt"}),
         {{"bad.txt", "0 1 5.5\n0 x 4.5\n"}},
         "ERROR! Line 2 of the topfile bad.txt holds a marker index that is not a number: x\n"},
        {with(step2, {"-p1file", "bad.txt", "-p2file", "p.txt", "data.txt"}),
         {{"bad.txt", "0 99 5.5\n"}},
         "ERROR! Line 1 of the topfile bad.txt names the marker index 99 but the data file has 8 "
         "markers\n"},
        {with(step3, {"-p1file", "none.txt", "data.txt"}), {{"permut2.txt", "1\n2\n"}},
         "Unable to open the topfile\n"},
        {with(step3, {"data.txt"}), {}, "Unable to open a permutation file\n"},
        {with(step3, {"-p3prefix", "none", "data.txt"}), {},
         "Unable to open the first permutation file\n"},
        {with(step3, {"data.txt"}), {{"permut2.txt", "1\n2\n3\n"}},
         "ERROR! The permutation file permut2.txt holds 3 counts but the topfile top.txt holds 2 "
         "entries\n"},
        {with(step3, {"data.txt"}), {{"permut2.txt", "1\ntwo\n"}},
         "ERROR! Line 2 of the permutation file permut2.txt is not a count: two\n"},
        {with(step3, {"data.txt"}), {{"permut2.txt", "65535\n0\n"}},
         "ERROR! With the permutation file permut2.txt the count of entry 1 exceeds 65535\n"},
        {with(kSequential, {"-e", "0", "data.txt"}), {},
         "ERROR! The -e option for setting the number of hash table buckets must be strictly "
         "positive\n"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, content] : c.extraFiles) write(name, content);
        // Taken after the extra files are written, so that they count as present before the run
        // and only files the run adds or removes make a difference.
        const auto before = files();
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 255) << c.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(files(), before) << c.out;
        // A permut2.txt or bad.txt left here would change the cause of failure in a later case,
        // such as the one that expects a permutation file to be missing.
        for (const auto& [name, content] : c.extraFiles) fs::remove(dir / name);
    }
}

}  // namespace
}  // namespace zovek_test
