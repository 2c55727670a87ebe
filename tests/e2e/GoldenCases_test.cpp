// Golden-output cases: every folder under tests/cases holds one run of the binary.
//   args            one argument per line
//   input/          files copied into the empty working folder before the run
//   expected/status the exit status
//   expected/stdout the standard output, byte for byte
//   expected/files/ every file the run creates or changes, byte for byte (and no others)
// Set ZOVEK_REGENERATE=1 to rewrite the expected folders from the actual runs after a
// reviewed change.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    if (!fs::is_directory(ZOVEK_CASES_DIR)) return names;
    for (const auto& entry : fs::directory_iterator(ZOVEK_CASES_DIR)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> readArgs(const fs::path& path) {
    std::vector<std::string> args;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
}

class GoldenCase : public ZovekRun, public ::testing::WithParamInterface<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenCase);

TEST_P(GoldenCase, MatchesExpectedOutput) {
    const fs::path caseDir = fs::path(ZOVEK_CASES_DIR) / GetParam();
    const auto inputs = snapshotFiles(caseDir / "input");
    for (const auto& [name, content] : inputs) write(name, content);

    const RunResult result = run(readArgs(caseDir / "args"));

    std::map<std::string, std::string> produced;
    for (const auto& [name, content] : snapshotFiles(dir)) {
        auto input = inputs.find(name);
        if (input == inputs.end() || input->second != content) produced[name] = content;
    }

    const fs::path expectedDir = caseDir / "expected";
    const char* regenerate = std::getenv("ZOVEK_REGENERATE");
    if (regenerate != nullptr && std::string(regenerate) == "1") {
        fs::remove_all(expectedDir);
        writeWholeFile(expectedDir / "status", std::to_string(result.status) + "\n");
        writeWholeFile(expectedDir / "stdout", result.out);
        fs::create_directories(expectedDir / "files");
        for (const auto& [name, content] : produced) {
            writeWholeFile(expectedDir / "files" / name, content);
        }
        GTEST_SKIP() << "regenerated " << expectedDir;
    }

    EXPECT_EQ(std::to_string(result.status) + "\n", readWholeFile(expectedDir / "status"));
    EXPECT_EQ(readWholeFile(expectedDir / "stdout"), result.out);
    EXPECT_EQ(snapshotFiles(expectedDir / "files"), produced);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCase, ::testing::ValuesIn(caseNames()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace zovek_test
