// A converted PLINK fileset is a data file the analysis reads: the conversion and a maxT run on
// its output, chained through the real binary.
#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

class ConversionRoundTrip : public ZovekRun {};

TEST_F(ConversionRoundTrip, ConvertedFileIsAnalysed) {
    // 24 individuals, three markers; rs2 follows the phenotype, rs1 and rs3 do not.
    std::string ped;
    const char* rs1[] = {"A A", "A G", "G G"};
    for (int k = 0; k < 24; ++k) {
        const bool affected = k % 2 == 0;
        ped += "f" + std::to_string(k) + " i" + std::to_string(k) + " 0 0 1 " +
               (affected ? "2 " : "1 ") + rs1[k % 3] + (affected ? " C C " : " T T ") +
               (k % 4 < 2 ? "A A" : "0 0") + "\n";
    }
    write("x.ped", ped);
    write("x.map", "1 rs1 0 100\n1 rs2 0 200\n1 rs3 0 300\n");
    const RunResult conversion = run({"--plink2zovek", "-ped", "x.ped", "-map", "x.map", "-o",
                                      "x.txt", "-tr", "x_codes.txt", "--binary"});
    ASSERT_EQ(conversion.status, 0) << conversion.out;

    const RunResult analysis = run({"--maxT", "--sequential", "-d", "1", "--binary",
                                    "--hlo-mode", "--one-cell-approach", "--h-vs-l", "-n", "3",
                                    "-p", "19", "-r", "5", "-m", "2", "x.txt"});
    ASSERT_EQ(analysis.status, 0) << analysis.out;
    const std::string result = read("x_output.txt");
    EXPECT_EQ(result.substr(0, result.find('\n')), "SNP        Chi-square pValue");
    // The marker that follows the phenotype ranks first, with the full chi-square of 24 that
    // no permutation reaches.
    EXPECT_EQ(result.substr(result.find('\n') + 1, 27), "rs2        24         0.05\n");
}

}  // namespace
}  // namespace zovek_test
