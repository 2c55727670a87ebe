// Fixture of the tests that analyse the same subjects from two inputs (a genotype file read in
// place of the data file, and that file converted to a data file first): every output of a
// sequential run and of the three parallel steps, to be compared byte for byte.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ZovekRun.hpp"

namespace zovek_test {

/// The fields of every line of `text`, split at spaces and tabs.
inline std::vector<std::vector<std::string>> splitLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        lines.emplace_back();
        for (std::string field; fields >> field;) lines.back().push_back(field);
    }
    return lines;
}

class SameAnalysis : public ZovekRun {
protected:
    /// Runs the analysis `options` on `input` (the data file, or an option and its file) as a
    /// sequential run and as the three parallel steps; returns every output with its name.
    std::map<std::string, std::string> outputs(const Args& options, const Args& input,
                                               const std::string& tag) {
        std::map<std::string, std::string> out;
        const std::string result = tag + "_result.txt";
        const RunResult sequential = run(
            with(with(options, {"--sequential", "-p", "30", "-r", "4", "--verbose", "-o", result}),
                 input));
        EXPECT_EQ(sequential.status, 0) << sequential.out;
        out["stdout"] = sequential.out;
        out["result"] = read(result);
        const Args parallel = with(options, {"--parallel", "-p1file", tag + "_top.txt"});
        EXPECT_EQ(run(with(with(parallel, {"--pstep1"}), input)).status, 0);
        EXPECT_EQ(run(with(with(parallel,
                                {"--pstep2", "-p", "20", "-r", "9", "-p2file", tag + "_perm1.txt"}),
                           input))
                      .status,
                  0);
        EXPECT_EQ(run(with(with(parallel, {"--pstep3", "-p", "20", "-p3amount", "1", "-p3prefix",
                                           tag + "_perm", "-o", tag + "_step3.txt"}),
                           input))
                      .status,
                  0);
        for (const char* file : {"_top.txt", "_perm1.txt", "_step3.txt"}) {
            out[file] = read(tag + file);
        }
        return out;
    }
};

}  // namespace zovek_test
