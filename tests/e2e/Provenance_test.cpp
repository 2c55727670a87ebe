// The run log, the details file and the permutation maxima through the real binary: every other
// output byte for byte the same with and without them, the details against the cells "--verbose"
// prints and against the result file, the maxima against the counts they imply, and the log of
// completed and failed runs.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

// Reads from the folder of golden cases, which the tests leave alone. They write the text into
// their own folder as study.txt and run the binary there.
std::string caseInput(const std::string& goldenCase) {
    return readWholeFile(fs::path(ZOVEK_CASES_DIR) / goldenCase / "input" / "study.txt");
}

// A final newline adds no empty last line, but empty lines inside the text are kept. verboseCells
// depends on that, as an empty line is what ends a result there.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps empty fields, so a field's position is also its column's position. detailsRows needs this
// to pair fields with titles.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    // std::getline gives nothing after a trailing separator: "a,b," yields "a" and "b" and then
    // stops. Adding the empty last field by hand makes it three, so a row whose last cell is empty
    // still has as many fields as the heading.
    if (!line.empty() && line.back() == separator) fields.push_back("");
    return fields;
}

/// The rows of a details file, each by column title.
std::vector<std::map<std::string, std::string>> detailsRows(const std::string& text) {
    const std::vector<std::string> lines = linesOf(text);
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> titles = split(lines[0], '\t');
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> fields = split(lines[k], '\t');
        // A non-fatal check, because googletest's fatal ones can't be used in a function that
        // returns a value. The loop below therefore also stops at the shorter of the two lists, so
        // a short row is reported without reading past its end. A later row.at() on a title it
        // lacks then throws.
        EXPECT_EQ(fields.size(), titles.size()) << lines[k];
        std::map<std::string, std::string>& row = rows.emplace_back();
        for (std::size_t f = 0; f < titles.size() && f < fields.size(); ++f) {
            row[titles[f]] = fields[f];
        }
    }
    return rows;
}

/// The values of a log by key; a key given twice keeps its values in order.
std::multimap<std::string, std::string> logValues(const std::string& text) {
    std::multimap<std::string, std::string> values;
    for (const std::string& line : linesOf(text)) {
        // The first ": " splits the line, so a value may itself hold colons, as the start and end
        // times do.
        const std::size_t colon = line.find(": ");
        EXPECT_NE(colon, std::string::npos) << line;
        // The guard is needed because npos + 2 wraps around to 1, which would store a line without
        // a separator under a nonsense key and value.
        if (colon != std::string::npos)
            values.emplace(line.substr(0, colon), line.substr(colon + 2));
    }
    return values;
}

// For keys expected once: with a repeated key, find() may return any of its values, so the "file
// written" lines of a full run are read through equal_range instead. A missing key gives a text
// such as "(no seed)", which makes a failed comparison explain itself.
std::string valueOf(const std::multimap<std::string, std::string>& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? "(no " + key + ")" : found->second;
}

/// The keys of the log in their order.
std::vector<std::string> logKeys(const std::string& text) {
    std::vector<std::string> keys;
    // A line without ": " is kept whole, since substr(0, npos) is the entire line. It then shows
    // up as an unexpected key when the list is compared.
    for (const std::string& line : linesOf(text)) keys.push_back(line.substr(0, line.find(": ")));
    return keys;
}

/// One analysis of a golden case's data file, without the data file.
struct Analysis {
    // Used in failure messages alone, to tell which analysis a check inside a loop belongs to.
    const char* name;
    const char* input;  ///< the golden case whose study.txt it reads
    // Holds neither the data file nor the choice between a sequential and a parallel run, so each
    // test can add its own. The data file goes last on the command line.
    Args args;
    // False for the minP and marginal analyses. It decides whether "--perm-maxima" may be given,
    // as the program refuses it for them, and whether the statistic column of the result file is
    // compared.
    bool maxT = true;
};

const Args kPairs = {"-d", "2", "--hlo-mode", "--one-cell-approach", "-m", "5", "-c", "0.2"};

// Tests pick entries by position, for example 0 for binary pairs, 3 for continuous markers and 6
// for minP. Add new analyses at the end, or update those numbers. The list is built once, at the
// first call, and lives until the program ends, so references to its entries stay valid.
const std::vector<Analysis>& analyses() {
    static const std::vector<Analysis> all = {
        {"maxT binary pairs", "maxt-2d-binary-verbose",
         with({"--maxT", "--binary", "--two-tests", "-n", "6", "-p", "49", "-r", "5"}, kPairs)},
        {"maxT binary markers, score test",
         "maxt-1d-binary",
         {"--maxT", "-d", "1", "--binary", "--traditional-mode", "--association", "--score", "-n",
          "4", "-p", "49", "-r", "2"}},
        {"maxT binary pairs, adjusted", "maxt-2d-adjust-listed",
         with({"--maxT", "--binary", "--two-tests", "--adjust-codominant", "-a", "snp3", "-n", "8",
               "-p", "49", "-r", "4"},
              kPairs)},
        {"maxT continuous markers, ranking",
         "maxt-1d-continuous",
         {"--maxT", "-d", "1", "--continuous", "--hlo-mode", "--hlo-ranking", "--h-vs-l", "-n", "4",
          "-p", "99", "-r", "6"}},
        {"maxT survival pairs", "maxt-2d-survival",
         with({"--maxT", "--survival", "--h-vs-l", "-n", "5", "-p", "49", "-r", "6"}, kPairs)},
        {"maxT multi-trait pairs", "maxt-2d-multi",
         with({"--maxT", "--multi-traits", "-t", "2", "--h-vs-l", "-n", "5", "-p", "49", "-r", "6"},
              kPairs)},
        {"minP continuous pairs", "minp-2d-continuous",
         with({"--minP", "--continuous", "--two-tests", "-n", "6", "-p", "99", "-r", "3"}, kPairs),
         false},
        {"margP binary markers",
         "margp-1d-binary",
         {"--margP", "-d", "1", "--binary", "--hlo-mode", "--one-cell-approach", "--two-tests",
          "-m", "5", "-c", "0.2", "-n", "5", "-p", "99", "-r", "3"},
         false},
        {"minP survival pairs", "minp-2d-survival",
         with({"--minP", "--survival", "--h-vs-l", "-n", "5", "-p", "49", "-r", "6"}, kPairs),
         false},
    };
    return all;
}

/// The value of `option` in `args`.
std::string valueAfter(const Args& args, const std::string& option) {
    // Takes the first occurrence. An absent option, or one that ends the list with no value behind
    // it, gives an empty string rather than a read past the end.
    const auto found = std::find(args.begin(), args.end(), option);
    return found == args.end() || found + 1 == args.end() ? "" : *(found + 1);
}

// The names that the comparison tests give to "--details", "--perm-maxima" and "--log". A
// companion file under another name would stay in the snapshot of outputsOf and count as a changed
// output.
const std::set<std::string> kCompanionFiles = {"details.txt", "maxima.txt", "run.log"};

class Provenance : public ZovekRun {
  protected:
    /// Runs `args` on the data file and expects it to succeed; returns its standard output and
    /// every file it left but the data file and the companion files.
    std::pair<std::string, std::map<std::string, std::string>> outputsOf(const Args& args) {
        // Removed before the run, so that a companion file found afterwards was written by this
        // run and isn't left from the one before. The existence check in expectSameOutputs rests
        // on this.
        for (const std::string& name : kCompanionFiles) fs::remove(dir / name);
        const RunResult r = run(with(args, {"study.txt"}));
        EXPECT_EQ(r.status, 0) << r.out;
        std::map<std::string, std::string> files = snapshotFiles(dir);
        // The companion files are the one difference allowed between the runs, so they are taken
        // out before the maps of files are compared.
        for (const std::string& name : kCompanionFiles) files.erase(name);
        return {r.out, files};
    }

    /// The same run with and without each of `options` and with all of them: the standard output
    /// and every other file are the same, and each option writes its file.
    void expectSameOutputs(const std::string& name, const Args& args,
                           const std::vector<Args>& options) {
        // The reference: the run without any of the options. The later runs go to the same folder
        // and write the same file names, so the maps of files can be compared directly.
        const auto plain = outputsOf(args);
        Args all;
        for (const Args& option : options) all = with(all, option);
        std::vector<Args> runs = options;
        // With a single option the combined run would repeat the one already listed. Three options
        // make four runs besides the plain one: each alone, then all together.
        if (options.size() > 1) runs.push_back(all);
        for (const Args& extra : runs) {
            const auto withOption = outputsOf(with(args, extra));
            EXPECT_EQ(withOption.first, plain.first) << name << " with " << extra[0];
            EXPECT_EQ(withOption.second, plain.second) << name << " with " << extra[0];
            // The options come as flag and file name in turn, hence the step of two. For the
            // combined run of three options k is 0, 2 and 4, and the names checked are at 1, 3 and
            // 5.
            for (std::size_t k = 0; k + 1 < extra.size(); k += 2) {
                EXPECT_TRUE(exists(extra[k + 1])) << name << ": " << extra[k];
            }
        }
    }

    // Whatever the golden case, the file is called study.txt, the name outputsOf puts at the end
    // of the command line.
    void writeInput(const Analysis& analysis) { write("study.txt", caseInput(analysis.input)); }
};

TEST_F(Provenance, EveryOtherOutputIsTheSameWithAndWithoutEachOption) {
    for (const Analysis& analysis : analyses()) {
        writeInput(analysis);
        std::vector<Args> options = {{"--details", "details.txt"}, {"--log", "run.log"}};
        // The program stops with an error when the permutation maxima are asked of another
        // algorithm than maxT, so the option is left out for the others.
        if (analysis.maxT) options.push_back({"--perm-maxima", "maxima.txt"});
        // Compared with and without "--verbose", since the diagnostics are gathered while the
        // program runs and a companion file could disturb them as well as the result.
        for (const Args& extra : {Args{}, Args{"--verbose"}}) {
            expectSameOutputs(
                analysis.name,
                with(with(analysis.args, {"--sequential", "-o", "result.txt"}), extra), options);
        }
        // Empties the folder, because the snapshots take in what an earlier analysis left behind.
        for (const std::string& name : files()) fs::remove(dir / name);
    }
}

TEST_F(Provenance, EveryExchangeFileIsTheSameWithAndWithoutEachOption) {
    const Analysis& analysis = analyses()[0];
    writeInput(analysis);
    // The three steps run in order in one folder that isn't cleared in between, as each step
    // builds on the files of the one before. Those files are also in the snapshots, so a later
    // step that altered them would be noticed.
    const Args parallel = with(analysis.args, {"--parallel", "-p1file", "top.txt"});
    expectSameOutputs("step 1", with(parallel, {"--pstep1", "--verbose"}), {{"--log", "run.log"}});
    // The permutations are done in step 2, so the maxima are asked for there, and the details in
    // step 3, which reports the result. The log is asked for in each step.
    expectSameOutputs("step 2", with(parallel, {"--pstep2", "-p2file", "permut1.txt"}),
                      {{"--perm-maxima", "maxima.txt"}, {"--log", "run.log"}});
    expectSameOutputs("step 3", with(parallel, {"--pstep3", "-p3amount", "1", "-o", "result.txt"}),
                      {{"--details", "details.txt"}, {"--log", "run.log"}});
}

/// What "--verbose" prints of one reported result: its names and the lines of each block.
struct VerboseCells {
    std::string names;
    std::map<std::string, std::vector<std::string>> blocks;  ///< by title; "cells": the summaries
};

/// The diagnostics of every reported result: a line of names, then blocks of rows under a title
/// ending in ':' ("Affected subjects:", "HLO matrix:"), the continuous cell summaries
/// ("size=..."), and the lines of the final test, up to an empty line.
std::vector<VerboseCells> verboseCells(const std::string& out) {
    std::vector<VerboseCells> all;
    VerboseCells current;
    std::string block;
    for (const std::string& line : linesOf(out)) {
        if (line.empty()) {
            // Saved when an empty line ends the result, and just when names were read, so several
            // empty lines in a row add no empty results. A result without an empty line behind it
            // is not returned.
            if (!current.names.empty()) all.push_back(current);
            current = VerboseCells{};
        } else if (current.names.empty()) {
            // The first line after an empty one is taken as the names before its content is looked
            // at, so a marker name with a colon in it isn't mistaken for a title.
            current.names = line;
        } else if (line.find("size=") != std::string::npos) {
            // Tested before the colon, so a summary line is never taken for a title or for a line
            // of the final test. Summaries need no title and are gathered under "cells".
            current.blocks["cells"].push_back(line);
        } else if (line.back() == ':') {
            // Only remembers the title. The block comes into being with its first row, so a title
            // without rows leaves no entry in the map.
            block = line;
        } else if (line.find(':') != std::string::npos) {
            // A line with a colon inside it belongs to the final test. Forgetting the title keeps
            // the lines that follow from being added to the last matrix.
            block.clear();  // the final test
        } else if (!block.empty()) {
            current.blocks[block].push_back(line);
        }
    }
    return all;
}

/// Rows of blank-separated values as the details file writes cells: values of a row joined by
/// `between`, rows by '/'.
std::string asCellRows(const std::vector<std::string>& rows, const std::string& between) {
    // With "," between values, the rows "3 4" and "5 6" become "3,4/5,6". With nothing between
    // them, the label rows "H L" and "L O" become "HL/LO". Reading with >> drops the padding that
    // lines up the printed columns.
    std::string text;
    for (const std::string& row : rows) {
        if (!text.empty()) text += '/';
        std::istringstream values(row);
        std::string joined;
        for (std::string value; values >> value;) joined += (joined.empty() ? "" : between) + value;
        text += joined;
    }
    return text;
}

/// The value of `key=` in a continuous cell summary line.
std::string summaryValue(const std::string& line, const std::string& key) {
    // The key must be in the line, as a failed find isn't caught. In "size=12 average=1.5" the
    // value of size starts at 0 + 4 + 1 = 5 and ends at the blank at 7, giving "12". For the last
    // value no blank is found, and the huge length that results makes substr run to the end of the
    // line.
    const std::size_t start = line.find(key + "=") + key.size() + 1;
    return line.substr(start, line.find(' ', start) - start);
}

// Adds up cells as the details file writes them: "3,4/5,6" gives 18. Use it for columns of counts;
// std::stoull throws on an empty cell or on "NA", which the column of means can hold.
std::uint64_t sumOfCells(const std::string& rows) {
    std::uint64_t sum = 0;
    for (const std::string& row : split(rows, '/')) {
        for (const std::string& cell : split(row, ',')) sum += std::stoull(cell);
    }
    return sum;
}

TEST_F(Provenance, DetailsHoldTheCellsVerbosePrints) {
    for (const Analysis& analysis : analyses()) {
        writeInput(analysis);
        // One run gives both the printed diagnostics and the details file, so differences between
        // two runs can't blur the comparison.
        const RunResult r = run(with(
            analysis.args, {"--sequential", "--verbose", "--details", "details.txt", "study.txt"}));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<VerboseCells> printed = verboseCells(r.out);
        const auto rows = detailsRows(read("details.txt"));
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(rows.size(), printed.size()) << analysis.name;
        const bool pairs = valueAfter(analysis.args, "-d") == "2";
        // Empty for an analysis without "-a", in which case no pair counts as adjusted.
        const std::string adjustedMarker = valueAfter(analysis.args, "-a");
        // The minP and marginal procedures print the diagnostics of binary and continuous data.
        const bool diagnostics =
            analysis.maxT || std::find(analysis.args.begin(), analysis.args.end(), "--survival") ==
                                 analysis.args.end();
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const auto& row = rows[k];
            const VerboseCells& cells = printed[k];
            const std::string name = std::string(analysis.name) + ", rank " + row.at("rank");
            // Ranks count from 1 in the order of the rows, which is also the order in which the
            // results are printed.
            EXPECT_EQ(row.at("rank"), std::to_string(k + 1)) << name;
            EXPECT_EQ(pairs ? row.at("marker1") + ' ' + row.at("marker2") : row.at("marker"),
                      cells.names)
                << name;
            // Checks both directions: where diagnostics are due there is at least one block, and
            // elsewhere there is none. In the second case rank and names are all there is to
            // compare, so the row ends here.
            ASSERT_EQ(cells.blocks.empty(), !diagnostics) << name;
            if (!diagnostics) continue;
            // The labels of an adjusted pair (one of the "-a" marker) belong to the cells its
            // model keeps; "--verbose" shows those of the pair without the adjustment.
            const bool adjusted = pairs && (row.at("marker1") == adjustedMarker ||
                                            row.at("marker2") == adjustedMarker);
            const auto hlo = cells.blocks.find("HLO matrix:");
            // An analysis that prints no label matrix must have "-" in the column, and so must an
            // adjusted pair. The other labels are joined without a separator, as each is a single
            // letter.
            const std::string labels =
                adjusted || hlo == cells.blocks.end() ? "-" : asCellRows(hlo->second, "");
            EXPECT_EQ(row.at("hlo"), labels) << name;
            // Binary data: both tables must match cell by cell. If the second table is missing,
            // at() throws and the test fails.
            if (cells.blocks.count("Affected subjects:")) {
                EXPECT_EQ(row.at("affected"),
                          asCellRows(cells.blocks.at("Affected subjects:"), ","))
                    << name;
                EXPECT_EQ(row.at("unaffected"),
                          asCellRows(cells.blocks.at("Unaffected subjects:"), ","))
                    << name;
                // Each kept subject of the result is in exactly one cell of one table, so the two
                // sums must make up the number of subjects.
                EXPECT_EQ(std::stoull(row.at("subjects")),
                          sumOfCells(row.at("affected")) + sumOfCells(row.at("unaffected")))
                    << name;
            } else if (cells.blocks.count("cells")) {
                // Continuous data: each element carries the separator that goes before it, so
                // joining them later is plain concatenation.
                std::vector<std::string> sizes;
                std::vector<std::string> means;
                const std::vector<std::string>& summaries = cells.blocks.at("cells");
                // Pair lines start with both codes: a row ends where the first code changes.
                const auto firstCode = [](const std::string& line) {
                    return line.substr(0, line.find(' '));
                };
                // The number of cells in a row. A single marker has one row that holds them all.
                // For a pair, the leading lines that share the first line's first code are
                // counted. There is at least one summary here, so the count is never 0 and the
                // remainder below is defined.
                std::size_t perRow = pairs ? 0 : summaries.size();
                while (perRow < summaries.size() &&
                       firstCode(summaries[perRow]) == firstCode(summaries[0])) {
                    ++perRow;
                }
                for (std::size_t c = 0; c < summaries.size(); ++c) {
                    const std::string n = summaryValue(summaries[c], "size");
                    // With 3 cells in a row, cells 3 and 6 start a new row and get "/", cell 0
                    // gets nothing and the others get ",". Nine cells come out as
                    // "a,b,c/d,e,f/g,h,i". This holds as long as all rows are equally long.
                    const std::string separator = c == 0 ? "" : c % perRow == 0 ? "/" : ",";
                    sizes.push_back(separator + n);
                    // An empty cell has no mean, so the details must say "NA" whatever average its
                    // summary line shows.
                    means.push_back(separator +
                                    (n == "0" ? "NA" : summaryValue(summaries[c], "average")));
                }
                const auto joined = [](const std::vector<std::string>& parts) {
                    std::string text;
                    for (const std::string& part : parts) text += part;
                    return text;
                };
                EXPECT_EQ(row.at("n"), joined(sizes)) << name;
                EXPECT_EQ(row.at("mean"), joined(means)) << name;
                EXPECT_EQ(std::stoull(row.at("subjects")), sumOfCells(row.at("n"))) << name;
            } else {
                // Survival and multi-trait diagnostics print the labels alone.
                EXPECT_EQ(std::stoull(row.at("subjects")), sumOfCells(row.at("n"))) << name;
                // The events column exists for survival data but not for multi-trait data. A
                // subject has at most one event, so the events can't outnumber the subjects.
                if (row.count("events")) {
                    EXPECT_LE(sumOfCells(row.at("events")), sumOfCells(row.at("n"))) << name;
                }
            }
        }
        for (const std::string& name : files()) fs::remove(dir / name);
    }
}

TEST_F(Provenance, DetailsFollowTheResultFile) {
    for (const Analysis& analysis : analyses()) {
        writeInput(analysis);
        const RunResult r = run(with(analysis.args, {"--sequential", "-o", "result.txt",
                                                     "--details", "details.txt", "study.txt"}));
        ASSERT_EQ(r.status, 0) << r.out;
        const auto rows = detailsRows(read("details.txt"));
        const std::vector<std::string> result = linesOf(read("result.txt"));
        // The result file has one heading line and then one line for each result, so row k of the
        // details belongs to line k + 1.
        ASSERT_EQ(rows.size() + 1, result.size()) << analysis.name;
        const std::string permutations = valueAfter(analysis.args, "-p");
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const auto& row = rows[k];
            std::istringstream line(result[k + 1]);
            std::vector<std::string> fields;
            for (std::string field; line >> field;) fields.push_back(field);
            const std::string name = std::string(analysis.name) + ": " + result[k + 1];
            // Titles depend on the order of the analysis: "marker" for single markers, "marker1"
            // and "marker2" for pairs.
            EXPECT_EQ(fields[0], row.count("marker") ? row.at("marker") : row.at("marker1"))
                << name;
            // The result file writes the p-value with three digits, the details file with all.
            const double pValue = std::strtod(row.at("p_value").c_str(), nullptr);
            char three[32];
            // Formats the full value the way the result file does, so the two can be compared as
            // text, without a tolerance.
            std::snprintf(three, sizeof three, "%.3g", pValue);
            EXPECT_EQ(fields.back(), three) << name;
            // The observed data count as one more permutation: a count of 4 with 49 permutations
            // gives (4 + 1) / (49 + 1) = 0.1. The comparison is exact, so the details file must
            // write enough digits to give back the same double.
            EXPECT_EQ(pValue, (std::stod(row.at("count")) + 1.0) / (std::stod(permutations) + 1.0))
                << name;
            if (k > 0) {
                // Results are listed from the most significant on, so the counts may stay equal or
                // grow down the list but not fall.
                EXPECT_LE(std::stoi(rows[k - 1].at("count")), std::stoi(row.at("count"))) << name;
            }
            if (analysis.maxT) {
                // The statistic column keeps three decimals, cut off.
                const double statistic = std::strtod(row.at("statistic").c_str(), nullptr);
                // The statistic is the last column but one. Cutting instead of rounding can lose
                // almost 0.001: 5.9876 becomes 5.987. A tolerance of half a unit, enough for
                // rounding, would be too tight.
                EXPECT_NEAR(std::stod(fields[fields.size() - 2]), statistic, 1e-3) << name;
            }
        }
        for (const std::string& name : files()) fs::remove(dir / name);
    }
}

TEST_F(Provenance, DetailsTakeTheObservedTraitAndTheCountsOfTheResultFile) {
    // The sequential run shuffles the trait in place; step 3 never does. The same seed and
    // permutations give the same counts, so the two details files are the same.
    for (const Analysis& analysis : {analyses()[0], analyses()[3], analyses()[4], analyses()[5]}) {
        writeInput(analysis);
        // The seed and the number of permutations come from the same arguments in both modes,
        // which is why the counts can be expected to be equal.
        const Args parallel = with(analysis.args, {"--parallel"});
        ASSERT_EQ(
            run(with(analysis.args, {"--sequential", "--details", "sequential.txt", "study.txt"}))
                .status,
            0);
        // Steps 1 to 3 must run in this order, since each reads what the one before wrote under
        // the default file names.
        ASSERT_EQ(run(with(parallel, {"--pstep1", "study.txt"})).status, 0);
        ASSERT_EQ(run(with(parallel, {"--pstep2", "-p2file", "permut1.txt", "study.txt"})).status,
                  0);
        const RunResult step3 = run(
            with(parallel, {"--pstep3", "-p3amount", "1", "--details", "step3.txt", "study.txt"}));
        ASSERT_EQ(step3.status, 0) << step3.out;
        EXPECT_EQ(read("step3.txt"), read("sequential.txt")) << analysis.name;
        for (const std::string& name : files()) fs::remove(dir / name);
    }
}

TEST_F(Provenance, DetailsOfMinPGiveTheStatisticMaxTReports) {
    write("study.txt", caseInput("minp-2d-continuous"));
    // Seven markers make 7 * 6 / 2 = 21 pairs, so "-n 21" keeps them all and both algorithms
    // report the same set, though not necessarily in the same order.
    const Args common = with(
        {"--continuous", "--two-tests", "-n", "21", "-p", "19", "-r", "3", "--sequential"}, kPairs);
    ASSERT_EQ(run(with(common, {"--maxT", "--details", "maxt.txt", "study.txt"})).status, 0);
    ASSERT_EQ(run(with(common, {"--minP", "--details", "minp.txt", "study.txt"})).status, 0);
    std::map<std::string, std::map<std::string, std::string>> maxT;
    for (const auto& row : detailsRows(read("maxt.txt"))) {
        // Keyed by the names of the pair, since the two algorithms may rank a pair differently.
        maxT[row.at("marker1") + ' ' + row.at("marker2")] = row;
    }
    const auto minP = detailsRows(read("minp.txt"));
    ASSERT_EQ(minP.size(), 21u);
    ASSERT_EQ(maxT.size(), 21u);  // every pair of the 7 markers
    for (const auto& row : minP) {
        const auto& same = maxT.at(row.at("marker1") + ' ' + row.at("marker2"));
        // These columns describe the observed data alone. Rank, count and p-value depend on the
        // procedure and are left out of the comparison.
        for (const char* column : {"statistic", "subjects", "hlo", "n", "mean"}) {
            EXPECT_EQ(row.at(column), same.at(column)) << column;
        }
    }
}

TEST_F(Provenance, DetailsHeadersAndLabelsByDataTypeAndMode) {
    struct Header {
        // Position in the list that analyses() returns, so it must follow any change of order
        // there.
        std::size_t analysis;
        const char* header;
        bool labelled;  ///< the first row holds labels, not "-"
    };
    for (const Header& expected : {
             Header{0,
                    "rank\tmarker1\tmarker2\tstatistic\tcount\tp_value\tsubjects\thlo\t"
                    "affected\tunaffected",
                    true},
             Header{1,
                    "rank\tmarker\tstatistic\tcount\tp_value\tsubjects\thlo\taffected\t"
                    "unaffected",
                    false},
             Header{3, "rank\tmarker\tstatistic\tcount\tp_value\tsubjects\thlo\tn\tmean", true},
             Header{4,
                    "rank\tmarker1\tmarker2\tstatistic\tcount\tp_value\tsubjects\thlo\tn\t"
                    "events",
                    true},
             Header{5, "rank\tmarker1\tmarker2\tstatistic\tcount\tp_value\tsubjects\thlo\tn", true},
         }) {
        const Analysis& analysis = analyses()[expected.analysis];
        writeInput(analysis);
        ASSERT_EQ(
            run(with(analysis.args, {"--sequential", "--details", "details.txt", "study.txt"}))
                .status,
            0);
        const std::string details = read("details.txt");
        EXPECT_EQ(details.substr(0, details.find('\n')), expected.header) << analysis.name;
        const auto rows = detailsRows(details);
        ASSERT_FALSE(rows.empty()) << analysis.name;
        // One label per cell, rows of the first marker's codes joined by '/'.
        const bool pairs = valueAfter(analysis.args, "-d") == "2";
        // A pair needs at least two rows, as in "HLO/LLH", while a single marker has one row and
        // no slash. The whole cell must match, so a stray character or an empty row fails.
        const std::regex labels(pairs ? "[HLO]+(/[HLO]+)+" : "[HLO]+");
        const std::string first = rows[0].at("hlo");
        EXPECT_TRUE(expected.labelled ? std::regex_match(first, labels) : first == "-")
            << analysis.name << ": " << first;
        for (const std::string& name : files()) fs::remove(dir / name);
    }
}

/// The maxima of a maxima file as numbers.
std::vector<double> maximaOf(const std::string& text) {
    std::vector<double> values;
    for (const std::string& line : linesOf(text))
        values.push_back(std::strtod(line.c_str(), nullptr));
    return values;
}

TEST_F(Provenance, PermutationMaximaWorkedOutByHand) {
    // The four permutations of MaxT_test's hand-made case value a, b and c at (2/3, 0, 2/3),
    // (2/3, 3, 2/3), (2/3, 0, 6) and (6, 3, 2/3): maxima 2/3, 3, 6 and 6, whatever is kept.
    write("hand.txt", "t a b c\n1 1 1 0\n1 1 1 1\n1 1 0 0\n0 0 0 1\n0 0 0 0\n0 0 0 1\n");
    for (const char* kept : {"1", "2", "3"}) {
        // There are three markers, so "-n" runs from a single kept result to all of them. The
        // maxima must cover the markers that aren't kept as well.
        const RunResult r = run({"--maxT", "--sequential", "-d", "1", "--binary",
                                 "--traditional-mode", "--association", "--score", "-n", kept, "-p",
                                 "4", "-r", "3", "--perm-maxima", "maxima.txt", "hand.txt"});
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<double> maxima = maximaOf(read("maxima.txt"));
        ASSERT_EQ(maxima.size(), 4u);
        // 2/3 has no exact binary form and its last digit depends on the order of the arithmetic,
        // so it gets a tolerance. The other three maxima are whole numbers and are compared
        // exactly.
        EXPECT_NEAR(maxima[0], 2.0 / 3.0, 1e-12) << "-n " << kept;
        EXPECT_EQ(std::vector<double>(maxima.begin() + 1, maxima.end()),
                  (std::vector<double>{3.0, 6.0, 6.0}))
            << "-n " << kept;
    }
}

TEST_F(Provenance, PermutationMaximaDoNotDependOnWhatIsKeptOrOnTheThreads) {
    for (const std::size_t index : {std::size_t{0}, std::size_t{3}, std::size_t{4}}) {
        const Analysis& analysis = analyses()[index];
        writeInput(analysis);
        std::string first;
        for (const Args& variant : {Args{"-n", "1"}, Args{"-n", "3", "--threads", "1"},
                                    Args{"-n", "7", "--threads", "3"}, Args{"-n", "28"}}) {
            // The variant's "-n" comes after the analysis's own, and the test relies on the later
            // one taking effect. Between them the variants change the number of kept results and
            // the number of threads.
            const RunResult r = run(with(
                analysis.args,
                with(with({"--sequential"}, variant),
                     {"--perm-maxima", "maxima.txt", "--details", "details.txt", "study.txt"})));
            ASSERT_EQ(r.status, 0) << r.out;
            const std::string maxima = read("maxima.txt");
            // The first variant sets the text that the others are compared with, byte for byte.
            if (first.empty()) first = maxima;
            EXPECT_EQ(maxima, first) << analysis.name << " " << variant[1];
            // The best result's maximum is the largest of all: its count is the maxima reaching it.
            const auto best = detailsRows(read("details.txt")).at(0);
            const double statistic = std::strtod(best.at("statistic").c_str(), nullptr);
            const std::vector<double> values = maximaOf(maxima);
            // For a statistic of 5 and maxima of 2/3, 3, 6 and 6 the count would be 2. A maximum
            // equal to the statistic counts too, so both files must hold full precision: a digit
            // cut off either one could turn a tie into a miss.
            const auto reaching = std::count_if(values.begin(), values.end(),
                                                [&](double m) { return m >= statistic; });
            EXPECT_EQ(std::to_string(reaching), best.at("count")) << analysis.name;
        }
        for (const std::string& name : files()) fs::remove(dir / name);
    }
}

TEST_F(Provenance, StepTwoWritesTheMaximaOfTheSequentialRun) {
    const Analysis& analysis = analyses()[0];
    writeInput(analysis);
    ASSERT_EQ(
        run(with(analysis.args, {"--sequential", "--perm-maxima", "sequential.txt", "study.txt"}))
            .status,
        0);
    const Args parallel = with(analysis.args, {"--parallel"});
    ASSERT_EQ(run(with(parallel, {"--pstep1", "study.txt"})).status, 0);
    ASSERT_EQ(run(with(parallel, {"--pstep2", "-p2file", "permut1.txt", "--perm-maxima",
                                  "step2.txt", "study.txt"}))
                  .status,
              0);
    EXPECT_EQ(read("step2.txt"), read("sequential.txt"));
    // One line for each permutation, as the analysis has "-p 49". This also rules out that two
    // empty files passed as equal.
    EXPECT_EQ(linesOf(read("step2.txt")).size(), 49u);
}

TEST_F(Provenance, LogOfACompletedRun) {
    // Three subjects without a trait are read but not kept.
    std::string data = caseInput("maxt-2d-binary-verbose");
    data += "NA 0 1 2 0 1 2 0\nNA 1 1 1 1 1 1 1\nNA -9 -9 -9 -9 -9 -9 -9\n";
    write("study.txt", data);
    // The result file has a blank in its name to show that the log quotes such an argument.
    const Args args =
        with(analyses()[0].args,
             {"--sequential", "--threads", "3", "-o", "my result.txt", "--details", "details.txt",
              "--perm-maxima", "maxima.txt", "--log", "run.log", "study.txt"});
    const RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string log = read("run.log");
    // The order is checked as well as the set of keys, and "file written" comes once for each of
    // the three outputs.
    EXPECT_EQ(logKeys(log),
              (std::vector<std::string>{"version", "command", "folder", "started", "ended", "host",
                                        "threads", "instruction set", "seed", "permutations",
                                        "subjects read", "subjects kept", "markers", "candidates",
                                        "file written", "file written", "file written", "status"}));
    const auto values = logValues(log);
    EXPECT_EQ(valueOf(values, "version"), "1.0.0");
    // The logged command starts with the program's plain name, not the path it was started by, and
    // repeats the arguments in their given order.
    std::string command = "zovek";
    for (const std::string& arg : args)
        command += ' ' + (arg == "my result.txt" ? "'" + arg + "'" : arg);
    EXPECT_EQ(valueOf(values, "command"), command);
    // The log gives the folder with symbolic links resolved, so the test's own path is resolved in
    // the same way before comparing.
    EXPECT_EQ(valueOf(values, "folder"), fs::canonical(dir).string());
    const std::regex utc("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");
    EXPECT_TRUE(std::regex_match(valueOf(values, "started"), utc)) << log;
    EXPECT_TRUE(std::regex_match(valueOf(values, "ended"), utc)) << log;
    // Compared as text, which gives the order in time because the format has a fixed width and
    // runs from the year down to the second.
    EXPECT_LE(valueOf(values, "started"), valueOf(values, "ended"));
    EXPECT_NE(valueOf(values, "host"), "");
    EXPECT_EQ(valueOf(values, "threads"), "3");
    EXPECT_TRUE(
        std::regex_match(valueOf(values, "instruction set"), std::regex("portable|avx2|avx512")));
    EXPECT_EQ(valueOf(values, "seed"), "5");
    EXPECT_EQ(valueOf(values, "permutations"), "49");
    // 200 subjects of the golden case plus the three added above; the added ones have no trait and
    // so drop out of the kept number.
    EXPECT_EQ(valueOf(values, "subjects read"), "203");
    EXPECT_EQ(valueOf(values, "subjects kept"), "200");
    EXPECT_EQ(valueOf(values, "markers"), "7");
    // The pairs of 7 markers: 7 * 6 / 2.
    EXPECT_EQ(valueOf(values, "candidates"), "21");
    std::vector<std::string> written;
    // Equal keys keep the order in which they were inserted, so the files come out in the order of
    // the log lines.
    for (auto [k, end] = values.equal_range("file written"); k != end; ++k)
        written.push_back(k->second);
    const auto sized = [&](const std::string& name) {
        return name + " (" + std::to_string(fs::file_size(dir / name)) + " bytes)";
    };
    // Result, details, maxima: the order in which the log must list them. The log doesn't list
    // itself.
    EXPECT_EQ(written, (std::vector<std::string>{sized("my result.txt"), sized("details.txt"),
                                                 sized("maxima.txt")}));
    EXPECT_EQ(valueOf(values, "status"), "0");
}

TEST_F(Provenance, LogCountsTheVcfSamplesWithAPhenotype) {
    // s6 has no phenotype; s4's is missing. The VCF reader reads the traits of the samples with
    // a phenotype twice, once to choose them and once into the tables: each counts once.
    std::string vcf =
        "##fileformat=VCFv4.2\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\ts2\ts3\ts4\ts5\ts6\n";
    for (const char* site : {"1\t100\trs1\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\t1/1\t0/1\t0/0\t1/1\n",
                             "1\t200\trs2\tC\tT\t.\t.\t.\tGT\t0/1\t0/1\t0/0\t1/1\t0/1\t0/0\n"}) {
        vcf += site;
    }
    write("study.vcf", vcf);
    write("pheno.txt", "FID IID cc\nf1 s1 2\nf2 s2 1\nf3 s3 2\nf4 s4 -9\nf5 s5 1\n");
    const RunResult r = run({"--maxT",
                             "--sequential",
                             "-d",
                             "1",
                             "--binary",
                             "--traditional-mode",
                             "--association",
                             "--score",
                             "-n",
                             "1",
                             "-p",
                             "4",
                             "-r",
                             "3",
                             "--log",
                             "run.log",
                             "--pheno",
                             "pheno.txt",
                             "--vcf",
                             "study.vcf"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto values = logValues(read("run.log"));
    // s1 to s5 are in the phenotype file, so 5 are read, and s4's missing value leaves 4 kept.
    // Counting both passes over the traits would give a larger number, and counting the VCF
    // columns would give 6.
    EXPECT_EQ(valueOf(values, "subjects read"), "5");
    EXPECT_EQ(valueOf(values, "subjects kept"), "4");
    EXPECT_EQ(valueOf(values, "markers"), "2");
    // With "-d 1" each marker is a candidate of its own, so the two numbers agree.
    EXPECT_EQ(valueOf(values, "candidates"), "2");
}

TEST_F(Provenance, LogNamesTheSeedDrawnFromTheClock) {
    writeInput(analyses()[0]);
    Args args = analyses()[0].args;
    const auto seed = std::find(args.begin(), args.end(), "-r");
    // Removes the option together with its value. The analysis chosen here must contain "-r", or
    // this would erase past the end.
    args.erase(seed, seed + 2);
    const RunResult r = run(with(args, {"--sequential", "--log", "run.log", "study.txt"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::smatch drawn;
    // The drawn seed differs from run to run, so the expected value is taken from what this run
    // printed.
    ASSERT_TRUE(std::regex_search(r.out, drawn, std::regex("generated automatically: (\\d+)")))
        << r.out;
    EXPECT_EQ(valueOf(logValues(read("run.log")), "seed"), drawn[1].str());
}

TEST_F(Provenance, LogOfEachParallelStep) {
    writeInput(analyses()[0]);
    const Args parallel = with(analyses()[0].args, {"--parallel", "--log", "run.log"});
    struct Step {
        Args args;
        const char* seed;
        const char* written;
    };
    // Steps 1 and 3 log "-" as their seed although "-r 5" is on their command line too, since step
    // 2 alone draws permutations. The file names are the defaults, except for permut1.txt, which
    // is passed explicitly.
    for (const Step& step : {Step{{"--pstep1"}, "-", "topfile.txt"},
                             Step{{"--pstep2", "-p2file", "permut1.txt"}, "5", "permut1.txt"},
                             Step{{"--pstep3", "-p3amount", "1"}, "-", "study_output.txt"}}) {
        const RunResult r = run(with(with(parallel, step.args), {"study.txt"}));
        ASSERT_EQ(r.status, 0) << r.out;
        const auto values = logValues(read("run.log"));
        EXPECT_EQ(valueOf(values, "seed"), step.seed) << step.args[0];
        EXPECT_EQ(valueOf(values, "file written"),
                  std::string(step.written) + " (" +
                      std::to_string(fs::file_size(dir / step.written)) + " bytes)")
            << step.args[0];
        // The steps share one log name, so a count of one also shows that each step starts the log
        // afresh instead of adding to it.
        EXPECT_EQ(values.count("file written"), 1u) << step.args[0];
    }
}

TEST_F(Provenance, FailedRunsStillWriteTheirLog) {
    writeInput(analyses()[0]);
    const Args run1 = with(analyses()[0].args, {"--sequential", "--log", "run.log"});
    struct Failure {
        const char* name;
        Args args;
        const char* error;
        // Tells whether the failure comes after the data were read. If so, the log has the number
        // of kept subjects, and otherwise "-".
        bool inputRead;
    };
    for (const Failure& failure : {
             Failure{"a check of the command line", with(run1, {"-n", "0", "study.txt"}),
                     "ERROR! The -n option for setting the number of pairs in the result is "
                     "mandatory",
                     false},
             Failure{"a missing data file", with(run1, {"absent.txt"}),
                     "Unable to open the input file", false},
             Failure{"an unknown -f marker", with(run1, {"-f", "nothing", "study.txt"}),
                     "ERROR! The following column name passed to the -f option was not found: "
                     "nothing",
                     false},
             Failure{"a result folder that does not exist",
                     with(run1, {"-o", "absent/result.txt", "study.txt"}), "Unable to open outfile",
                     true},
         }) {
        // Without this the log of the previous failure could stand in for one that was never
        // written.
        fs::remove(dir / "run.log");
        const RunResult r = run(failure.args);
        EXPECT_EQ(r.status, 255) << failure.name;
        // The whole of standard output is compared, so the message must be the one thing printed.
        EXPECT_EQ(r.out, std::string(failure.error) + "\n") << failure.name;
        const std::string log = read("run.log");
        const auto values = logValues(log);
        EXPECT_EQ(valueOf(values, "status"), "255") << failure.name;
        EXPECT_EQ(valueOf(values, "error"), failure.error) << failure.name;
        EXPECT_EQ(values.count("file written"), 0u) << failure.name;
        EXPECT_EQ(valueOf(values, "subjects kept"), failure.inputRead ? "200" : "-")
            << failure.name;
        // The error closes the log. Where the run gives further detail, that line follows it and
        // is the last one.
        EXPECT_EQ(logKeys(log).back(), values.count("error detail") ? "error detail" : "error")
            << failure.name;
        // A failed run leaves its log next to the data file and no partly written result.
        EXPECT_EQ(files(), (std::vector<std::string>{"run.log", "study.txt"})) << failure.name;
    }
}

TEST_F(Provenance, NoLogBeforeTheCommandLineNamesIt) {
    writeInput(analyses()[0]);
    // The unknown option stands before "--log". Options are read from left to right and reading
    // stops at the bad one, so the name of the log isn't known yet.
    const RunResult r = run(with(
        {"--bogus"}, with(analyses()[0].args, {"--sequential", "--log", "run.log", "study.txt"})));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "ERROR! Unknown command option: --bogus\n");
    EXPECT_FALSE(exists("run.log"));
}

TEST_F(Provenance, CompanionFilesThatCannotBeCreatedStopTheRunBeforeTheWork) {
    writeInput(analyses()[0]);
    const Args sequential = with(analyses()[0].args, {"--sequential"});
    struct Unwritable {
        Args option;
        const char* message;
    };
    // Each path lies in a folder that doesn't exist, so creating the file fails for any user,
    // whatever the permissions.
    for (const Unwritable& file : {
             Unwritable{{"--details", "absent/details.txt"},
                        "ERROR! Unable to create the details file absent/details.txt"},
             Unwritable{{"--perm-maxima", "absent/maxima.txt"},
                        "ERROR! Unable to create the permutation maxima file absent/maxima.txt"},
             Unwritable{{"--log", "absent/run.log"},
                        "ERROR! Unable to create the run log absent/run.log"},
         }) {
        const RunResult r = run(with(with(sequential, file.option), {"study.txt"}));
        EXPECT_EQ(r.status, 255) << file.option[0];
        EXPECT_EQ(r.out, std::string(file.message) + "\n") << file.option[0];
        // The result file is missing too, which shows that the run stopped before its work. For
        // the log this also means that its own failure leaves no trace in the folder.
        EXPECT_EQ(files(), std::vector<std::string>{"study.txt"}) << file.option[0];
    }
}

TEST_F(Provenance, RunsThatWriteNoSuchFileRefuseTheOption) {
    writeInput(analyses()[0]);
    // Entry 6 is a minP analysis run on the data file of entry 0. That does no harm, as the
    // options are refused before the data matter.
    const RunResult r = run(with(analyses()[6].args, {"--sequential", "--perm-maxima", "maxima.txt",
                                                      "--log", "run.log", "study.txt"}));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "ERROR! The --perm-maxima option is only available for the maxT algorithm\n");
    // "--log" comes after the refused option but still takes effect: the clash with the algorithm
    // is found once the whole command line has been read, unlike an unknown option.
    EXPECT_EQ(valueOf(logValues(read("run.log")), "error"),
              "ERROR! The --perm-maxima option is only available for the maxT algorithm");
}

}  // namespace
}  // namespace zovek_test
