// Confounders on the real binary: permutations within strata ("--within") for every data type,
// procedure and parallel step, and covariate residuals ("--covar") for continuous and
// multi-trait data. A single stratum of every subject is the analysis without strata, byte for
// byte; subjects left out (a missing trait, a missing covariate) are the analysis of the files
// without their lines; a fileset and its converted data file agree; bad files are refused with
// their place and nothing written.
#include <algorithm>
#include <cstdio>

#include "SameAnalysis.hpp"

namespace zovek_test {
namespace {

// The two tests that build their input with this program skip when it is absent at this path, and
// the test of bad files then leaves out just its fileset cases.
const char* const kPlink = "/usr/bin/plink1.9";

/// A data type with the analysis options of a pair scan and the trait fields of a subject line.
struct DataType {
    // Used in failure messages, and compared by address in ParallelStepsGiveTheSequentialResult,
    // so each type needs a name literal of its own.
    const char* name;
    Args options;
    const char* header;  ///< the trait columns of the header
};

// The data type switch has to stay the first option: binary and continuous data share the header
// "trait", and `Lines` tells them apart by `options[0]`.
const DataType kBinary = {
    "binary", {"--binary", "--hlo-mode", "--one-cell-approach", "--h-vs-l"}, "trait"};
const DataType kContinuous = {
    "continuous", {"--continuous", "--hlo-mode", "--one-cell-approach", "--two-tests"}, "trait"};
const DataType kSurvival = {
    "survival", {"--survival", "--hlo-mode", "--one-cell-approach", "--h-vs-l"}, "time status"};
// The 2 after "-t" has to agree with the two trait columns of the header, for which `Lines` writes
// two values.
const DataType kMulti = {
    "multi",
    {"--multi-traits", "-t", "2", "--hlo-mode", "--one-cell-approach", "--h-vs-l"},
    "t1 t2"};

/// A scan of `type` in `dimension` reporting `results` records.
Args scanOf(const DataType& type, const char* dimension, const char* results) {
    // The remaining scan settings are the same for all data types, so tests that compare two scans
    // differ just in what they add. Six markers give 15 pairs, so asking for 5 records reports a
    // part of them and asking for 15 reports them all.
    return with({"-d", dimension, "-m", "5", "-c", "0.2", "-n", results}, type.options);
}
Args pairScan(const DataType& type) { return scanOf(type, "2", "5"); }

/// Subject lines of `type`: trait fields from a fixed linear congruential generator, then six
/// markers with codes 0 to 2; the line of subject s is the same whatever the other subjects.
class Lines {
  public:
    // Builds all the lines up front from `seed`, so the same type, count and seed give the same
    // text on each run. The generator state runs on from subject to subject, so leaving a subject
    // out has to be done by filtering in `file`, not by generating fewer draws.
    Lines(const DataType& type, int subjects, unsigned seed) : header_(type.header) {
        unsigned state = seed;
        const auto next = [&state](unsigned range) {
            // Unsigned arithmetic wraps modulo 2^32, which is well defined and serves as the
            // generator's modulus. The value is taken from the upper 16 bits because the low bits
            // of such a generator repeat with very short periods.
            state = state * 1103515245u + 12345u;
            return (state >> 16) % range;
        };
        const std::string fields = type.header;
        for (int s = 0; s < subjects; ++s) {
            std::string line;
            if (fields == "trait" && type.options[0] == std::string("--binary")) {
                line = std::to_string(next(2));
            } else if (fields == "time status") {
                // Times run from 1.5 to 400.5, and the status is 0 for about one subject in three
                // and 1 for the others.
                line = std::to_string(1 + next(400)) + ".5 " + std::to_string(next(3) == 0 ? 0 : 1);
            } else {
                // The draw is made signed before 1000 is taken off, since an unsigned difference
                // would wrap below zero. Traits run from -1000.125 to 1000.125; the fractions .125
                // and .75 are exact in binary, so reading them back loses nothing.
                line = std::to_string(static_cast<int>(next(2001)) - 1000) + ".125";
                if (fields == "t1 t2") line += " " + std::to_string(next(97)) + ".75";
            }
            // The markers follow the trait fields, so marker m sits at field 1 + m of a one-trait
            // line and at field 2 + m of a line with two trait fields.
            for (int m = 0; m < 6; ++m) line += " " + std::to_string(next(3));
            lines_.push_back(line);
        }
    }

    std::size_t size() const { return lines_.size(); }
    // Tests overwrite lines through this reference to set traits of their own or "NA". A changed
    // line shows up in `file` at its next call, so a file of the original lines has to be written
    // before the change.
    std::string& operator[](std::size_t s) { return lines_[s]; }
    const std::string& operator[](std::size_t s) const { return lines_[s]; }

    /// The data file of every subject `keep` accepts.
    template <class Keep>
    std::string file(Keep keep) const {
        // The header is written whatever `keep` accepts, so subject s of an unfiltered file stands
        // on line s + 2, counting from 1. The places in the expected error messages rest on this.
        std::string text = std::string(header_) + " m0 m1 m2 m3 m4 m5\n";
        for (std::size_t s = 0; s < lines_.size(); ++s) {
            if (keep(s)) text += lines_[s] + "\n";
        }
        return text;
    }
    std::string file() const {
        return file([](std::size_t) { return true; });
    }

  private:
    // Points at the string literal of the `DataType`, which outlives any `Lines`, so no copy is
    // needed.
    const char* header_;
    std::vector<std::string> lines_;
};

/// One line per subject: `labelOf(s)`, of every subject `keep` accepts.
template <class Label, class Keep>
std::string perLine(std::size_t subjects, Label labelOf, Keep keep) {
    // `labelOf` gets the subject's number among all subjects, not its position among those kept. A
    // filtered file therefore gives each remaining subject the same label as the full one, which
    // the tests that compare the two depend on. No header is written; covariate files add theirs
    // in front.
    std::string text;
    for (std::size_t s = 0; s < subjects; ++s) {
        if (keep(s)) text += labelOf(s) + "\n";
    }
    return text;
}
template <class Label>
std::string perLine(std::size_t subjects, Label labelOf) {
    return perLine(subjects, labelOf, [](std::size_t) { return true; });
}

/// Three strata of unequal sizes, in no order, and subject 5 alone in a fourth.
std::string stratumOf(std::size_t s) {
    // Subject 5 would otherwise be in A. A stratum of one has nobody to exchange traits with, so
    // this covers the smallest stratum in each test that uses the function.
    if (s == 5) return "alone";
    // The first nine subjects get A, B, C, B, C, alone, C, A, B: subject 4, for one, gives (28 +
    // 1) % 3 = 2, which is C. Labels that are not in sorted or grouped order show up any code that
    // expects strata to be contiguous.
    return std::string(1, "ABC"[(s * 7 + s / 3) % 3]);
}

/// Two covariates: an age and a batch of three levels written as two indicators would not be
/// independent of it, so the batch is one number.
std::string covariatesOf(std::size_t s) {
    // Subject 0 gives "20 0.5", subject 1 "57 1.5" and subject 2 "49 2.5". Ages stay within 20 to
    // 64, and neither column is constant or a linear function of the other, which the program
    // would refuse.
    return std::to_string(20 + (s * 37) % 45) + " " + std::to_string(s % 3) + ".5";
}

/// The outputs of every procedure on `input` with `options`: maxT sequential and its three
/// parallel steps, minP and margP.
class Confounders : public SameAnalysis {
  protected:
    // `tag` goes into the names of the result files, so two calls in one test do not overwrite
    // each other. The map keys added here hold the procedure and not the tag, which lets the maps
    // of two calls be compared directly.
    std::map<std::string, std::string> everyProcedure(const Args& options, const Args& input,
                                                      const std::string& tag) {
        std::map<std::string, std::string> out = outputs(with({"--maxT"}, options), input, tag);
        for (const char* procedure : {"--minP", "--margP"}) {
            const std::string result = tag + procedure + ".txt";
            const RunResult r = run(with(
                with({procedure, "--sequential", "-p", "19", "-r", "7", "-o", result}, options),
                input));
            // EXPECT and not ASSERT, because the fatal form returns without a value and does not
            // compile in a function that returns a map.
            EXPECT_EQ(r.status, 0) << procedure << ": " << r.out;
            // Standard output is part of the comparison, so a notice about strata or left-out
            // subjects has to go to standard error, where other tests look for it; on standard
            // output it would make equal analyses compare unequal.
            out[std::string(procedure) + " stdout"] = r.out;
            out[procedure] = read(result);
        }
        return out;
    }

    /// The pValue column of a result file.
    std::vector<std::string> pValues(const std::string& name) {
        std::vector<std::string> values;
        const auto lines = splitLines(read(name));
        // Starts at 1 to pass over the header. The p-value is the last field whatever the number
        // of marker columns, so this holds for any dimension.
        for (std::size_t k = 1; k < lines.size(); ++k) values.push_back(lines[k].back());
        return values;
    }
};

TEST_F(Confounders, OneStratumOfEverySubjectIsTheAnalysisWithoutStrata) {
    for (const DataType& type : {kBinary, kContinuous, kSurvival, kMulti}) {
        const Lines lines(type, 60, 3);
        write("data.txt", lines.file());
        // The label has no meaning of its own; what matters is that all 60 lines hold the same
        // one.
        write("one.txt", perLine(lines.size(), [](std::size_t) { return std::string("all"); }));
        EXPECT_EQ(
            everyProcedure(with(pairScan(type), {"--within", "one.txt"}), {"data.txt"}, "one"),
            everyProcedure(pairScan(type), {"data.txt"}, "none"))
            << type.name;
    }
}

TEST_F(Confounders, StrataChangeThePermutationsOnly) {
    for (const DataType& type : {kBinary, kContinuous, kSurvival, kMulti}) {
        const Lines lines(type, 60, 4);
        write("data.txt", lines.file());
        write("strata.txt", perLine(lines.size(), stratumOf));
        // Both runs below are built from this one list, so apart from the output name `--within`
        // is the sole difference between them.
        const Args scan = with({"--maxT", "--sequential", "-p", "99", "-r", "5"}, pairScan(type));
        ASSERT_EQ(run(with(scan, {"-o", "plain.txt", "data.txt"})).status, 0);
        const RunResult within =
            run(with(scan, {"--within", "strata.txt", "-o", "within.txt", "data.txt"}));
        ASSERT_EQ(within.status, 0) << within.out;
        // Four strata are A, B, C and the lone subject 5.
        EXPECT_NE(within.err.find("zovek: stratum file strata.txt: permutations within 4 strata"),
                  std::string::npos)
            << within.err;
        // The same records and statistics, other counts.
        auto plain = splitLines(read("plain.txt"));
        auto stratified = splitLines(read("within.txt"));
        // Fatal, because the loop below indexes both tables by the size of the first.
        ASSERT_EQ(plain.size(), stratified.size()) << type.name;
        for (std::size_t k = 0; k < plain.size(); ++k) {
            // Dropping the last field leaves the marker names and the statistic. These must agree
            // because strata limit how traits are exchanged and do not enter the statistic of the
            // observed data.
            plain[k].pop_back();
            stratified[k].pop_back();
        }
        EXPECT_EQ(plain, stratified) << type.name;
        // A run that ignored `--within` would pass the comparison above; it is this one that shows
        // the strata were used.
        EXPECT_NE(pValues("plain.txt"), pValues("within.txt")) << type.name;
    }
}

TEST_F(Confounders, SubjectsAloneInTheirStrataNeverMove) {
    // No permutation moves a trait, so every permuted statistic is the observed one.
    const Lines lines(kContinuous, 40, 5);
    write("data.txt", lines.file());
    // The subject's own number is its label, so all 40 strata have one member.
    write("alone.txt", perLine(lines.size(), [](std::size_t s) { return std::to_string(s); }));
    for (const char* procedure : {"--maxT", "--minP"}) {
        const RunResult r = run(with(with({procedure, "--sequential", "-p", "19", "-r", "2",
                                           "--within", "alone.txt", "-o", "out.txt"},
                                          pairScan(kContinuous)),
                                     {"data.txt"}));
        ASSERT_EQ(r.status, 0) << r.out;
        // A permuted statistic equal to the observed one counts as reaching it, so the p-value is
        // exactly 1. Continuous data can be used here because the traits keep their order too, and
        // their sums are the same to the last bit.
        for (const std::string& p : pValues("out.txt")) EXPECT_EQ(p, "1") << procedure;
    }
}

/// The statistic and the p-value of the marker or pair `names` in the result file `text`, empty
/// when it is not reported.
std::pair<std::string, std::string> resultOf(const std::string& text,
                                             const std::vector<std::string>& names) {
    for (const auto& line : splitLines(text)) {
        // A record is the names, the statistic and the p-value, so a pair has four fields. The
        // size is tested first, which keeps `std::equal` from reading past the end of a shorter
        // line. The names must be given in the order the result file uses.
        if (line.size() == names.size() + 2 &&
            std::equal(names.begin(), names.end(), line.begin())) {
            return {line[names.size()], line.back()};
        }
    }
    return {};
}

TEST_F(Confounders, StrataFollowTheirSubjectsIntoTheTables) {
    // A trait that follows the first two markers, and strata of their joint codes: a
    // permutation within them keeps the traits of each cell of the pair, so its statistic never
    // changes and its p-value is 1; strata shifted by one subject move traits across cells. A
    // stratum that lost its subject (through the survival subjects' sort by time, say) would do
    // the same. Binary and survival statistics are of counts and ranks, the same bits in any
    // order; continuous ones add the traits in their permuted order, which may change the last
    // bit.
    for (const DataType& type : {kBinary, kSurvival}) {
        Lines lines(type, 80, 11);
        // 1 for binary data and 2 for survival data, which makes it both the index of the field of
        // m0 and the test for the data type in the lines below.
        const std::size_t traitFields = splitLines(type.header)[0].size();
        std::vector<std::string> cells;
        for (std::size_t s = 0; s < lines.size(); ++s) {
            const std::vector<std::string> fields = splitLines(lines[s])[0];
            // The cell of the pair, such as "0/2" for m0 = 0 and m1 = 2, which later serves as the
            // stratum label.
            cells.push_back(fields[traitFields] + "/" + fields[traitFields + 1]);
            const bool carrier = fields[traitFields] != "0" && fields[traitFields + 1] != "0";
            // Binary: the trait is 1 for a carrier and 0 for others, turned round for each fifth
            // subject, so carrier 11 gets 1 and carrier 10 gets 0. Survival: carriers have times
            // from 100.5 and others from 10.5 to 49.5, so carrier 7 gets "107.5 1" and a
            // non-carrier 7 "17.5 1".
            std::string trait = traitFields == 1
                                    ? std::to_string(carrier == (s % 5 != 0))
                                    : std::to_string((carrier ? 100 : 10) + s % 40) + ".5 1";
            // Subject 3 has no trait and is left out of the analysis, while its line stays in the
            // stratum file. If that line were not skipped with it, each later subject would take
            // the label of the one before.
            if (s == 3) trait = traitFields == 1 ? "NA" : "NA 1";
            std::string line = trait;
            for (std::size_t f = traitFields; f < fields.size(); ++f) line += " " + fields[f];
            lines[s] = line;
        }
        write("data.txt", lines.file());
        write("strata.txt", perLine(lines.size(), [&](std::size_t s) { return cells[s]; }));
        // Each subject gets the label of the next one and the last subject that of the first, so
        // the file holds the same labels equally often and differs just in whom they belong to.
        write("shifted.txt",
              perLine(lines.size(), [&](std::size_t s) { return cells[(s + 1) % cells.size()]; }));
        for (const char* strata : {"strata.txt", "shifted.txt"}) {
            // With six markers there are 15 pairs, so m0 and m1 are reported whatever their rank.
            const RunResult r = run(with(with({"--maxT", "--sequential", "-p", "49", "-r", "8",
                                               "--within", strata, "-o", "out.txt"},
                                              scanOf(type, "2", "15")),  // every pair
                                         {"data.txt"}));
            ASSERT_EQ(r.status, 0) << type.name << ": " << r.out;
            const auto [statistic, p] = resultOf(read("out.txt"), {"m0", "m1"});
            // A statistic of 0 would be reached by any permutation and give a p-value of 1 with
            // the wrong strata as well, leaving the next check without meaning.
            EXPECT_NE(statistic, "0") << type.name << ":\n" << read("out.txt");
            // One check for both files: the p-value has to be 1 with the true strata and something
            // else with the shifted ones. `strata` is compared as a string, since comparing the
            // pointers would not compare the text.
            EXPECT_EQ(p == "1", strata == std::string("strata.txt"))
                << type.name << ", " << strata << ":\n"
                << read("out.txt");
        }
    }
}

TEST_F(Confounders, ParallelStepsGiveTheSequentialResult) {
    for (const DataType& type : {kBinary, kMulti}) {
        const Lines lines(type, 60, 6);
        write("data.txt", lines.file());
        write("strata.txt", perLine(lines.size(), stratumOf));
        write("covar.txt", "age batch\n" + perLine(lines.size(), covariatesOf));
        Args options = with(pairScan(type), {"--within", "strata.txt"});
        // Compares addresses, which works because copying a `DataType` into the loop's list copies
        // the pointer. Covariates are added for multi-trait data alone, as the program refuses
        // them for binary data.
        if (type.name == kMulti.name) {
            options = with(options, {"--covar", "covar.txt", "--covar-name", "age,batch"});
        }
        ASSERT_EQ(run(with(with({"--maxT", "--sequential", "-p", "30", "-r", "4", "-o", "seq.txt"},
                                options),
                           {"data.txt"}))
                      .status,
                  0);
        // The strata and covariates are passed to all three steps. Steps 2 and 3 repeat the "-p
        // 30" of the sequential run and step 2 its "-r 4"; the results are comparable just as long
        // as these agree.
        const Args parallel = with({"--maxT", "--parallel"}, options);
        // The steps depend on one another and have to run in this order, so each must succeed
        // before the next starts.
        ASSERT_EQ(run(with(parallel, {"--pstep1", "data.txt"})).status, 0);
        ASSERT_EQ(run(with(parallel, {"--pstep2", "-p", "30", "-r", "4", "-p2file", "permut1.txt",
                                      "data.txt"}))
                      .status,
                  0);
        ASSERT_EQ(run(with(parallel,
                           {"--pstep3", "-p", "30", "-p3amount", "1", "-o", "par.txt", "data.txt"}))
                      .status,
                  0);
        EXPECT_EQ(read("par.txt"), read("seq.txt")) << type.name;
    }
}

TEST_F(Confounders, StratumLinesOfMissingTraitsAreSkippedWithThem) {
    for (const DataType& type : {kBinary, kSurvival}) {
        Lines lines(type, 60, 7);
        // Replaces the first field alone. A survival line such as "213.5 1 0 2" becomes "NA 1 0
        // 2", where the missing time is enough to leave the subject out although the status is
        // still there.
        for (std::size_t s : {2u, 17u, 40u}) lines[s].replace(0, lines[s].find(' '), "NA");
        // Has to name the same subjects as the loop above, since it decides which lines the files
        // without them hold.
        const auto valid = [](std::size_t s) { return s != 2 && s != 17 && s != 40; };
        write("with.txt", lines.file());
        write("with_strata.txt", perLine(lines.size(), stratumOf));
        write("without.txt", lines.file(valid));
        // The labels still go by the original numbers: subject 3 is on the third line here and on
        // the fourth of the full file, and is in stratum B in both.
        write("without_strata.txt", perLine(lines.size(), stratumOf, valid));
        EXPECT_EQ(everyProcedure(with(pairScan(type), {"--within", "with_strata.txt"}),
                                 {"with.txt"}, "with"),
                  everyProcedure(with(pairScan(type), {"--within", "without_strata.txt"}),
                                 {"without.txt"}, "without"))
            << type.name;
    }
}

TEST_F(Confounders, SubjectsWithAMissingCovariateAreLeftOut) {
    for (const DataType& type : {kContinuous, kMulti}) {
        const Lines lines(type, 60, 8);
        // One subject lacks the age and the other the batch, so a gap in either column has to
        // leave the subject out.
        const auto covariates = [](std::size_t s) {
            if (s == 9) return std::string("NA 1.5");
            if (s == 33) return std::string("41 NA");
            return covariatesOf(s);
        };
        const auto complete = [](std::size_t s) { return s != 9 && s != 33; };
        write("all.txt", lines.file());
        // The columns are written in reverse, "49 2.5" becoming "2.5 49", while `--covar-name`
        // asks for age first. Equal results therefore also show that covariates are found by their
        // header name and not by position.
        write("all_covar.txt", "batch age\n" + perLine(lines.size(), [&](std::size_t s) {
                                   const std::string c = covariates(s);
                                   const std::size_t space = c.find(' ');
                                   return c.substr(space + 1) + " " + c.substr(0, space);
                               }));
        write("complete.txt", lines.file(complete));
        write("complete_covar.txt", "age batch\n" + perLine(lines.size(), covariates, complete));
        const Args covar = {"--covar-name", "age,batch"};
        EXPECT_EQ(
            everyProcedure(with(pairScan(type), with({"--covar", "all_covar.txt"}, covar)),
                           {"all.txt"}, "all"),
            everyProcedure(with(pairScan(type), with({"--covar", "complete_covar.txt"}, covar)),
                           {"complete.txt"}, "complete"))
            << type.name;
        const RunResult r = run(with(with({"--maxT", "--sequential", "-p", "9", "-r", "1",
                                           "--covar", "all_covar.txt", "-o", "out.txt"},
                                          with(pairScan(type), covar)),
                                     {"all.txt"}));
        // The count covers both gaps, one in each column. The notice is looked for in standard
        // error, as the comparison above needs standard output to be the same with and without the
        // two subjects.
        EXPECT_NE(
            r.err.find("zovek: covariate file all_covar.txt: traits replaced by their "
                       "residuals on age, batch; 2 subjects left out for a missing covariate"),
            std::string::npos)
            << r.err;
    }
}

TEST_F(Confounders, ResidualsOnAGroupIndicatorAreTheTraitsMinusTheirGroupMeans) {
    // Residuals on an intercept and a 0/1 indicator are the traits less their group's mean,
    // worked out here apart: the analysis of those traits is the covariate analysis.
    Lines lines(kContinuous, 60, 9);
    // Indexed by group: 1 for subjects with s % 4 == 1, which are 15 of the 60, and 0 for the
    // other 45.
    double sum[2] = {0.0, 0.0};
    int count[2] = {0, 0};
    std::vector<double> trait;
    for (std::size_t s = 0; s < lines.size(); ++s) {
        // The values are kept because the second loop overwrites the trait field they were read
        // from. They are multiples of 1/8 of modest size, so the sums are exact and rounding first
        // enters with the division by the group size.
        trait.push_back(std::stod(lines[s].substr(0, lines[s].find(' '))));
        sum[s % 4 == 1] += trait.back();
        ++count[s % 4 == 1];
    }
    // Has to be written before the lines are changed below, since the covariate run needs the
    // original traits.
    write("data.txt", lines.file());
    write("group.txt", "group\n" + perLine(lines.size(), [](std::size_t s) {
                           return std::string(s % 4 == 1 ? "1" : "0");
                       }));
    for (std::size_t s = 0; s < lines.size(); ++s) {
        const int g = s % 4 == 1;
        char text[40];
        // Seventeen significant digits are enough to read back the same double, so writing the
        // residual as text adds no error. The longest such text is well under the 40 characters of
        // the buffer.
        std::snprintf(text, sizeof text, "%.17g", trait[s] - sum[g] / count[g]);
        lines[s].replace(0, lines[s].find(' '), text);
    }
    write("centred.txt", lines.file());
    const Args scan =
        with({"--maxT", "--sequential", "-p", "99", "-r", "3"}, pairScan(kContinuous));
    ASSERT_EQ(run(with(scan, {"--covar", "group.txt", "--covar-name", "group", "-o",
                              "covar_out.txt", "data.txt"}))
                  .status,
              0);
    ASSERT_EQ(run(with(scan, {"-o", "centred_out.txt", "centred.txt"})).status, 0);
    EXPECT_EQ(read("covar_out.txt"), read("centred_out.txt"));
    // The raw traits have to give another result. If they did not, the equality above could hold
    // because the group made no difference, and would say nothing about the residuals.
    EXPECT_NE(read("covar_out.txt"), [&] {
        EXPECT_EQ(run(with(scan, {"-o", "plain_out.txt", "data.txt"})).status, 0);
        return read("plain_out.txt");
    }());
}

TEST_F(Confounders, FilesetAndItsConvertedDataFileAgree) {
    if (!fs::exists(kPlink)) GTEST_SKIP() << "needs plink1.9 to make the fileset";
    ASSERT_EQ(runProgram(kPlink,
                         {"--dummy", "70", "10", "0.05", "scalar-pheno", "--seed", "3",
                          "--make-bed", "--out", "study"},
                         dir)
                  .status,
              0);
    ASSERT_EQ(run({"--plink2zovek", "-bfile", "study", "-o", "study.txt", "-tr", "tr.txt",
                   "--continuous"})
                  .status,
              0);
    const auto fam = splitLines(read("study.fam"));
    // The line-by-line files below are written by position in the fam file. A subject dropped in
    // the conversion would shift the labels of all those after it, so the count is checked first.
    ASSERT_EQ(splitLines(read("study.txt")).size(), fam.size() + 1) << "a phenotype was dropped";
    // The PLINK files list the subjects backwards, with a stranger and a missing covariate.
    std::string cluster;
    std::string covar = "FID IID bmi age batch\n";
    // Tests k and then lowers it, so the body sees the last index down to 0 and the unsigned
    // counter is not used after it wraps.
    for (std::size_t k = fam.size(); k-- > 0;) {
        const std::string ids = fam[k][0] + " " + fam[k][1] + " ";
        cluster += ids + stratumOf(k) + "\n";
        // The bmi column is not named in `--covar-name` and stands before the two that are, so
        // reading covariates by position would give other residuals. Subject 12 has its missing
        // age as -9, the PLINK code, where the line-by-line file has "NA".
        covar += ids + "2" + std::to_string(k % 10) + " " +
                 (k == 12 ? std::string("-9 1.5") : covariatesOf(k)) + "\n";
    }
    write("cluster.txt", cluster + "nobody nobody Z\n");
    write("covar_ids.txt", covar + "nobody nobody 1 2 3\n");
    write("strata.txt", perLine(fam.size(), stratumOf));
    write("covar_lines.txt", "age batch\n" + perLine(fam.size(), [](std::size_t s) {
                                 return s == 12 ? std::string("NA 1.5") : covariatesOf(s);
                             }));
    const Args names = {"--covar-name", "age,batch"};
    // The direct run has to match subjects by their IDs, past the reversed order and the unknown
    // "nobody", while the converted one goes by line number. Equal outputs show that both ways
    // lead to the same strata and covariates.
    EXPECT_EQ(
        outputs(with({"--maxT"},
                     with(pairScan(kContinuous),
                          with({"--within", "cluster.txt", "--covar", "covar_ids.txt"}, names))),
                {"--bfile", "study"}, "direct"),
        outputs(with({"--maxT"},
                     with(pairScan(kContinuous),
                          with({"--within", "strata.txt", "--covar", "covar_lines.txt"}, names))),
                {"study.txt"}, "converted"));
}

TEST_F(Confounders, VcfSamplesMatchTheirStrataAndCovariatesByIndividualId) {
    if (!fs::exists(kPlink)) GTEST_SKIP() << "needs plink1.9 to make the VCF";
    ASSERT_EQ(
        runProgram(kPlink, {"--dummy", "60", "8", "--seed", "4", "--make-bed", "--out", "s"}, dir)
            .status,
        0);
    ASSERT_EQ(
        runProgram(kPlink, {"--bfile", "s", "--recode", "vcf-iid", "--out", "study"}, dir).status,
        0);
    // The samples, and the calls of the first record.
    std::vector<std::string> samples;
    std::vector<std::string> firstCalls;
    for (const auto& fields : splitLines(read("study.vcf"))) {
        // A VCF line has nine fixed columns, CHROM to FORMAT, before the samples. This line also
        // begins with '#', so it has to be handled before the next test skips it.
        if (fields[0] == "#CHROM") samples.assign(fields.begin() + 9, fields.end());
        // Skips the header lines and, once the calls of the first record are held, all later
        // records.
        if (fields[0][0] == '#' || !firstCalls.empty()) continue;
        firstCalls.assign(fields.begin() + 9, fields.end());
    }
    ASSERT_EQ(samples.size(), 60u);
    // The files list the samples backwards, under family IDs of their own.
    std::string pheno;
    std::string quantitative;
    std::string cluster;
    std::string covar = "FID IID age batch\n";
    for (std::size_t k = samples.size(); k-- > 0;) {
        // The family IDs "family0", "family1" and so on do not occur in the VCF, so a match can
        // come from the individual ID alone.
        const std::string ids = "family" + std::to_string(k) + " " + samples[k] + " ";
        // In PLINK coding 2 is a case and 1 a control. Samples whose call differs from "0/0" are
        // cases, turned round for each fifth sample: with the call "0/1", sample 7 is a case and
        // sample 10 a control.
        pheno += ids + ((firstCalls[k] != "0/0") == (k % 5 != 0) ? "2" : "1") + "\n";
        quantitative += ids + std::to_string((k * 37) % 50) + ".5\n";
        // The call itself is the stratum label, so permutations within strata exchange traits just
        // between samples of the same genotype at the first record.
        cluster += ids + firstCalls[k] + "\n";
        covar += ids + (k == 7 ? std::string("NA 0.5") : covariatesOf(k)) + "\n";
    }
    write("pheno.txt", pheno);
    write("quantitative.txt", quantitative);
    write("cluster.txt", cluster);
    write("covar.txt", covar);

    // A trait that follows the first record, strata of its calls: its statistic never changes,
    // so its p-value is 1.
    const RunResult single =
        run(with(with({"--maxT", "--sequential", "-p", "49", "-r", "3", "--within", "cluster.txt",
                       "-o", "out.txt", "--pheno", "pheno.txt"},
                      scanOf(kBinary, "1", "8")),
                 {"--vcf", "study.vcf"}));
    ASSERT_EQ(single.status, 0) << single.out;
    const auto [statistic, p] = resultOf(read("out.txt"), {"snp0"});
    EXPECT_NE(statistic, "0") << read("out.txt");
    EXPECT_EQ(p, "1") << read("out.txt");

    // A sample with a missing covariate is the sample the phenotype file does not list.
    std::string without;
    for (const auto& line : splitLines(quantitative)) {
        // Field 1 is the individual ID. Sample 7 is the one with a missing age in covar.txt.
        if (line[1] != samples[7]) without += line[0] + " " + line[1] + " " + line[2] + "\n";
    }
    write("pheno_without.txt", without);
    // Both runs use the same stratum and covariate files, which still list sample 7. In the second
    // run it has entries there and no phenotype, and has to be left out all the same.
    const Args options = with(
        {"--maxT", "--within", "cluster.txt", "--covar", "covar.txt", "--covar-name", "age,batch"},
        pairScan(kContinuous));
    EXPECT_EQ(outputs(options, {"--pheno", "quantitative.txt", "--vcf", "study.vcf"}, "all"),
              outputs(options, {"--pheno", "pheno_without.txt", "--vcf", "study.vcf"}, "without"));
}

TEST_F(Confounders, BadFilesAreRefusedWithTheirPlaceAndNothingWritten) {
    const Lines lines(kContinuous, 12, 10);
    const std::string strata = perLine(lines.size(), stratumOf);
    const std::string covar = "age batch\n" + perLine(lines.size(), covariatesOf);
    std::string fam;
    std::string cluster;
    for (std::size_t s = 0; s < lines.size(); ++s) {
        const std::string ids = "f" + std::to_string(s) + " i" + std::to_string(s);
        fam += ids + " 0 0 1 " + lines[s].substr(0, lines[s].find(' ')) + "\n";
        // Subject 4 is in the fam file and not in the cluster file, which is the case that expects
        // "f4 i4" in its message.
        if (s != 4) cluster += ids + " " + stratumOf(s) + "\n";
    }
    // `files` are written next to data.txt before the run, `options` are added to the scan, and
    // `message` is the complete expected output without its line end. A case with a study.fam
    // among its files runs on the fileset.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        Args options;
        std::string message;
    };
    const Args continuous = pairScan(kContinuous);
    const Args names = {"--covar-name", "age,batch"};
    // The files that are too short are cut with `rfind` from before the final line end, which
    // removes one whole line and leaves 11 strata, or 12 lines with the covariate header. The
    // strata begin "A\nB\n", so `substr(4)` drops two lines and `substr(2)` one; the edited files
    // keep 12 lines and the bad line is their one fault.
    const std::vector<Case> cases = {
        {"stratum file too short",
         {{"s.txt", strata.substr(0, strata.rfind('\n', strata.size() - 2) + 1)}},
         {"--within", "s.txt"},
         "ERROR! In the input file data.txt, line 13: the stratum file s.txt ends at line 11, "
         "before this subject line"},
        {"stratum file too long",
         {{"s.txt", strata + "A\n"}},
         {"--within", "s.txt"},
         "ERROR! In the stratum file s.txt, line 13: a row beyond the 12 subject lines of the "
         "input file data.txt"},
        {"blank stratum line",
         {{"s.txt", "A\n\n" + strata.substr(4)}},
         {"--within", "s.txt"},
         "ERROR! In the stratum file s.txt, line 2: 0 fields where each line holds 1"},
        {"two labels on a line",
         {{"s.txt", "A B\n" + strata.substr(2)}},
         {"--within", "s.txt"},
         "ERROR! In the stratum file s.txt, line 1: 2 fields where each line holds 1"},
        {"subject missing from the cluster file",
         {{"study.fam", fam}, {"c.txt", cluster}},
         {"--within", "c.txt"},
         "ERROR! In the fam file study.fam, subject f4 i4: the stratum file c.txt does not list "
         "this subject"},
        {"non-numeric covariate",
         {{"cov.txt", "age batch\n" + perLine(lines.size(),
                                              [](std::size_t s) {
                                                  return s == 2 ? std::string("2O 1.5")
                                                                : covariatesOf(s);
                                              })}},
         with({"--covar", "cov.txt"}, names),
         "ERROR! In the covariate file cov.txt, line 4: the value \"2O\" of the covariate \"age\" "
         "is not a real number"},
        {"constant covariate",
         {{"cov.txt",
           "age batch\n" +
               perLine(lines.size(), [](std::size_t s) { return std::to_string(s) + " 2"; })}},
         with({"--covar", "cov.txt"}, names),
         "ERROR! In the covariate file cov.txt, line 1: the covariate \"batch\" is constant over "
         "the 12 subjects analysed"},
        {"collinear covariates",
         {{"cov.txt", "age batch\n" + perLine(lines.size(),
                                              [](std::size_t s) {
                                                  // The batch is 3 times the age plus 1, an exact
                                                  // combination of the intercept and the age. The
                                                  // message blames the batch, the later of the two
                                                  // names.
                                                  return std::to_string(s) + " " +
                                                         std::to_string(3 * s + 1);
                                              })}},
         with({"--covar", "cov.txt"}, names),
         "ERROR! In the covariate file cov.txt, line 1: the covariate \"batch\" is collinear with "
         "the intercept and \"age\""},
        {"covariate file too short",
         {{"cov.txt", covar.substr(0, covar.rfind('\n', covar.size() - 2) + 1)}},
         with({"--covar", "cov.txt"}, names),
         "ERROR! In the input file data.txt, line 13: the covariate file cov.txt ends at line 12, "
         "before this subject line"},
        {"covariate line of the wrong width",
         {{"cov.txt", "age batch\n" + perLine(lines.size(),
                                              [](std::size_t s) {
                                                  return s == 0 ? std::string("20")
                                                                : covariatesOf(s);
                                              })}},
         with({"--covar", "cov.txt"}, names),
         "ERROR! In the covariate file cov.txt, line 2: 1 fields where the header names 2"},
        {"covariate the header lacks",
         {{"cov.txt", covar}},
         {"--covar", "cov.txt", "--covar-name", "age,bmi"},
         "ERROR! In the covariate file cov.txt, line 1: the header has no column bmi"},
        {"PLINK covariate file without a header",
         {{"study.fam", fam}, {"cov.txt", "f0 i0 20 1\n"}},
         with({"--covar", "cov.txt"}, names),
         "ERROR! In the covariate file cov.txt, line 1: --covar-name needs a header line "
         "\"FID IID names...\""},
        {"covariates without names",
         {{"cov.txt", covar}},
         {"--covar", "cov.txt"},
         "ERROR! The --covar option needs --covar-name to name the covariates of the fit"},
        {"names without covariates",
         {},
         names,
         "ERROR! The --covar-name option can only be used with --covar"},
        {"a name twice",
         {{"cov.txt", covar}},
         {"--covar", "cov.txt", "--covar-name", "age,batch,age"},
         "ERROR! The --covar-name option names the covariate age twice"},
        {"covariates of binary data",
         {{"cov.txt", covar}},
         with({"--covar", "cov.txt", "--binary"}, names),
         "ERROR! The --covar option is only available for --continuous and --multi-traits data: "
         "stratify a binary or survival analysis on its categorical covariates with --within"},
    };
    // A fileset of the same twelve subjects: plink's genotypes under the fam file above.
    std::map<std::string, std::string> fileset;
    if (fs::exists(kPlink) &&
        runProgram(kPlink, {"--dummy", "12", "6", "--seed", "2", "--make-bed", "--out", "study"},
                   dir)
                .status == 0) {
        // Kept in memory because the directory is emptied before each case. The fam file made by
        // plink1.9 is not taken: each fileset case brings its own, with the IDs f0 i0 to f11 i11.
        fileset = {{"study.bed", read("study.bed")}, {"study.bim", read("study.bim")}};
    }
    for (const Case& c : cases) {
        const bool fromFileset = c.files.count("study.fam") != 0;
        if (fromFileset && fileset.empty()) continue;  // needs plink1.9
        // Each case starts from an empty directory, so a file of an earlier one, such as a good
        // cov.txt, cannot take the place of one this case lacks.
        fs::remove_all(dir);
        fs::create_directory(dir);
        write("data.txt", lines.file());
        if (fromFileset) {
            for (const auto& [name, content] : fileset) write(name, content);
        }
        for (const auto& [name, content] : c.files) write(name, content);
        Args options = continuous;
        Args input = {"data.txt"};
        if (fromFileset) input = {"--bfile", "study"};
        // Here "--binary" in a case's options is a marker: it swaps the whole scan for the binary
        // one and is left out when the options are added below. Adding it to the continuous scan
        // would name two data types at once.
        if (std::find(c.options.begin(), c.options.end(), "--binary") != c.options.end()) {
            options = with(pairScan(kBinary), {});
        }
        Args args = with(
            with({"--maxT", "--sequential", "-p", "9", "-r", "1", "-o", "out.txt"}, options), {});
        for (const std::string& option : c.options) {
            if (option != "--binary") args.push_back(option);
        }
        // Taken after all the input files are written and before the run, so any difference found
        // afterwards comes from the program.
        const auto before = snapshotFiles(dir);
        const RunResult r = run(with(args, input));
        EXPECT_EQ(r.status, 255) << c.what;
        // Compares the whole of standard output, so the error has to be the one thing printed
        // there, with nothing before or after it.
        EXPECT_EQ(r.out, c.message + "\n") << c.what;
        // Compares the directory and not just out.txt, so a stray intermediate file is found as
        // well.
        EXPECT_EQ(snapshotFiles(dir), before) << c.what << ": a file was written";
    }
}

}  // namespace
}  // namespace zovek_test
