// The minP and marginal procedures through the real binary: the adjusted file against the
// marginal one, every data type giving informative p-values, and a result file that cannot be
// created.
#include <random>
#include <sstream>

#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

/// A data file of `type` ("binary", "continuous", "survival", "multi") with 120 subjects and
/// six markers m0..m5; the trait depends on m0 and m1 together.
std::string dataFile(const std::string& type, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> code(0, 2);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::ostringstream out;
    // Survival and multi-trait files start with two trait columns, the others with one, and the
    // rows below must write the same number of fields.
    out << (type == "survival" ? "time status" : type == "multi" ? "t1 t2" : "trait");
    for (int m = 0; m < 6; ++m) out << " m" << m;
    out << '\n';
    for (int s = 0; s < 120; ++s) {
        std::vector<int> codes(6);
        for (int& c : codes) c = code(generator);
        // Both markers need a code above 0, which has a chance of 2/3 x 2/3 = 4/9, so about 53 of
        // the 120 subjects are at risk.
        const bool risk = codes[0] > 0 && codes[1] > 0;
        if (type == "binary") {
            out << (uniform(generator) < (risk ? 0.7 : 0.2) ? 1 : 0);
        } else if (type == "continuous") {
            out << normal(generator) + (risk ? 1.2 : 0.0);
        } else if (type == "survival") {
            // Turns a uniform number u into an exponential time with mean 1.5 at risk and 6
            // otherwise: u = 0.5 gives about 1.04 or 4.16. Using 1 - u keeps the logarithm away
            // from zero, as u can be 0 but stays below 1.
            const double time = -std::log(1.0 - uniform(generator)) * (risk ? 1.5 : 6.0);
            // Follow-up ends at 8. A time of 9.3 is written as 8 with status 0, an event not seen,
            // while 4.16 is written as it is with status 1.
            out << std::min(time, 8.0) << ' ' << (time > 8.0 ? 0 : 1);
        } else {
            // Each trait gets its own noise but the same shift, so the two are related only
            // through the risk.
            out << normal(generator) + (risk ? 1.0 : 0.0) << ' '
                << normal(generator) + (risk ? 1.0 : 0.0);
        }
        for (int c : codes) out << ' ' << c;
        out << '\n';
    }
    return out.str();
}

// The type is the option name without its dashes, so multi-trait runs pass multi-traits here,
// while dataFile calls the same data multi.
Args runArgs(const std::string& algorithm, const std::string& type, const std::string& dimension,
             const std::string& resultSize = "5") {
    Args args = {algorithm, "--sequential", "-d", dimension, "--" + type, "--hlo-mode",
                 "--one-cell-approach", "-n", resultSize, "-p", "99", "-r", "8", "-m", "5"};
    // The 2 must match the two trait columns t1 and t2 that dataFile writes.
    if (type == "multi-traits") args.insert(args.end(), {"-t", "2"});
    if (type != "multi-traits" && type != "survival") args.push_back("--two-tests");
    if (type == "survival") args.push_back("--h-vs-l");
    if (type == "multi-traits") args.push_back("--h-vs-l");
    // The data file stays last, because UncreatableResultFileFails inserts its -o option just
    // before the final element.
    args.push_back("data.txt");
    return args;
}

/// The p-values of a result file, in line order.
std::vector<double> pValues(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    // Skips the header line, whose last word is not a number and would make std::stod throw.
    std::getline(in, line);
    std::vector<double> values;
    while (std::getline(in, line)) values.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
    return values;
}

class MinPRun : public ZovekRun {
protected:
    // Every run here writes the same default file, data_output.txt, so its values are read before
    // the next run replaces them.
    std::vector<double> runAndRead(const Args& args) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        return pValues(read("data_output.txt"));
    }
};

TEST_F(MinPRun, AdjustedValuesAreMonotoneAndNeverBelowTheMarginalOnes) {
    for (const char* dimension : {"1", "2"}) {
        write("data.txt", dataFile("binary", 3));
        const std::vector<double> marginal = runAndRead(runArgs("--margP", "binary", dimension));
        const std::vector<double> adjusted = runAndRead(runArgs("--minP", "binary", dimension));
        // These must be ASSERT, since the loop below indexes both lists up to 4.
        ASSERT_EQ(marginal.size(), 5u);
        ASSERT_EQ(adjusted.size(), 5u);
        for (std::size_t x = 0; x < 5; ++x) {
            EXPECT_GE(adjusted[x], marginal[x]) << x;
            // The first entry has no predecessor, and x - 1 would wrap round to a huge index.
            if (x == 0) continue;
            EXPECT_GE(adjusted[x], adjusted[x - 1]) << x;
            EXPECT_GE(marginal[x], marginal[x - 1]) << "kept by increasing count";
        }
        // With 99 permutations the smallest possible p-value is (0 + 1) / (99 + 1) = 0.01. Exact
        // equality works because the printed text and this literal convert to the same double.
        EXPECT_EQ(marginal[0], 0.01) << "the planted effect: no permutation reaches it";
    }
}

TEST_F(MinPRun, EveryDataTypeGetsInformativePValues) {
    // Survival and multi-trait runs count their own permutations too: the planted pair is
    // found, and the weakest of all 15 pairs does not come out with the smallest p-value.
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"binary", "binary"}, {"continuous", "continuous"}, {"survival", "survival"},
        {"multi", "multi-traits"}};
    for (const auto& [fileType, option] : runs) {
        write("data.txt", dataFile(fileType, 5));
        for (const char* algorithm : {"--minP", "--margP"}) {
            // Six markers form 15 pairs, so a result size of 15 keeps them all and the last value
            // belongs to the weakest.
            const std::vector<double> values =
                runAndRead(runArgs(algorithm, option, "2", "15"));
            ASSERT_EQ(values.size(), 15u) << option;
            // The marginal value of the planted pair must be the lowest that 99 permutations
            // allow, while the adjusted one has more room, up to 0.2. The std::string makes this
            // compare the text and not two pointers.
            EXPECT_LE(values.front(), algorithm == std::string("--margP") ? 0.01 : 0.2)
                << option << " " << algorithm;
            EXPECT_GT(values.back(), 0.2) << option << " " << algorithm;
        }
    }
}

TEST_F(MinPRun, UncreatableResultFileFails) {
    write("data.txt", dataFile("continuous", 1));
    for (const char* algorithm : {"--minP", "--margP"}) {
        Args args = runArgs(algorithm, "continuous", "1");
        // Puts the option before data.txt, which has to remain the last argument.
        args.insert(args.end() - 1, {"-o", "no/out.txt"});
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "Unable to open outfile\n");
        EXPECT_EQ(files(), std::vector<std::string>{"data.txt"});
    }
}

}  // namespace
}  // namespace zovek_test
