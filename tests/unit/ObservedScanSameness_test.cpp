// The observed pair scan of the fast engine (tiles of pairs, binary cells counted on genotypes
// sorted by the trait's status, eight pairs valued at once) against the straightforward scan:
// parallel step 1 and the sequential runs whose scan runs on its own (more than 256 kept
// results, a name listed twice in "-f") must write byte for byte the same top and result
// files at every thread count. The data sets are large enough for several tiles and bands, for
// affected and unaffected subjects filling several vector registers (and more than 31 of
// them), with missing codes and markers of one, two and four codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CoutCapture.hpp"
#include "MaxTFixture.hpp"
#include "ModeSettings.hpp"
#include "RandomTables.hpp"
#include "procedures/MaxT.hpp"

namespace zovek {
namespace {

enum class Run { Pstep1, Sequential };

struct ScanCase {
    const char* name;
    DataTypeOption type;
    std::size_t subjects;
    std::size_t markers;
    Run run;
    std::uint16_t resultSize;
    std::function<void(RunSettings&)> mode;
    std::vector<std::uint64_t> filter = {};  ///< "-f" entries (repeats allowed)
    AdjustOption adjust = AdjustOption::Unset;
    std::vector<std::uint64_t> adjustList = {};  ///< "-a" entries
    double missing = 0.03;                       ///< share of missing codes in half the markers
};

void oneCell(RunSettings& s) {
    hloMode(s, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
}
void oneCellHVsL(RunSettings& s) {
    hloMode(s, GenerationOption::OneCellApproach, AnalysisOption::HVsL);
}
void ranking(RunSettings& s) { hloMode(s, GenerationOption::HloRanking, AnalysisOption::TwoTests); }
void scoreTest(RunSettings& s) {
    traditional(s, HypothesisOption::Association, TestTypeOption::Score);
}
void kivLike(RunSettings& s) { s.mainModeOption = MainModeOption::KivLikeMode; }

/// Random genotypes, most markers with three codes, every seventh with two, every eleventh with
/// one and every thirteenth with four (outside the bitsets); missing codes in every other
/// marker. The trait depends on the first two markers.
void makeData(const ScanCase& c, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    tables = InputTables{};
    auto& t = tables;
    for (std::size_t m = 0; m < c.markers; ++m) {
        const int codes = m % 13 == 12 ? 4 : m % 11 == 10 ? 1 : m % 7 == 6 ? 2 : 3;
        const double missing = m % 2 == 1 ? c.missing : 0.0;
        appendRandomMarker(generator, c.subjects, codes, missing, "marker_" + std::to_string(m));
    }
    std::normal_distribution<double> noise(0.0, 1.0);
    t.multi_diagnostic_matrix = MultiTraitMatrix(2);
    for (std::size_t s = 0; s < c.subjects; ++s) {
        const int r = std::max<int>(t.snp_matrix[0][s], 0) + std::max<int>(t.snp_matrix[1][s], 0);
        switch (c.type) {
            case DataTypeOption::Binary: {
                const bool affected = uniform(generator) < 0.3 + 0.1 * r;
                t.binary_diagnostic_vect.push_back(affected ? 1 : 0);
                if (affected) ++t.affected_amount;
                break;
            }
            case DataTypeOption::Continuous:
                t.continuous_diagnostic_vect.push_back(0.5 * r + noise(generator));
                break;
            case DataTypeOption::Survival:
                t.survival_diagnostic_vect.push_back(
                    {std::floor(1.0 + 20.0 * uniform(generator) / (1.0 + r)),
                     uniform(generator) < 0.3});
                break;
            default:
                t.multi_diagnostic_matrix.appendRow({0.4 * r + noise(generator), noise(generator)});
                break;
        }
    }
    t.unaffected_amount = t.binary_diagnostic_vect.size() - t.affected_amount;
    if (c.type == DataTypeOption::Survival) sortSurvivalSubjectsByTime();
    t.snp_filter_vect = c.filter;
    t.adjust_filter_vect = c.adjustList;
}

class ObservedScanSameness : public zovek_test::ProcedureTest {
  protected:
    /// The file the run writes and what it prints, with the engine and threads given.
    std::string run(const ScanCase& c, const RunSettings& base, const InputTables& data,
                    EngineOption engine, unsigned threads) {
        clear();
        tables = data;
        settings = base;
        settings.engineOption = engine;
        settings.threadParam = threads;
        CoutCapture capture;
        MaxT();
        const std::string written = read(c.run == Run::Pstep1 ? "topfile.txt" : "result.txt");
        return written + "--- standard output\n" + capture.text();
    }

    void expectSame(const ScanCase& c) {
        makeData(c, 17u + static_cast<unsigned>(c.markers));
        RunSettings& s = settings;
        s = RunSettings{};
        s.outFile = path("result.txt");
        s.topFile = path("topfile.txt");
        s.progressOption = ProgressOption::Off;
        s.dataTypeOption = c.type;
        s.dimensionParam = 2;
        c.mode(s);
        s.minGroupSizeParam = 4;
        s.pvalParam = 0.2;
        s.resultSizeParam = c.resultSize;
        s.permutationParam = 20;
        s.randomParam = 5;
        s.filterParam = !c.filter.empty();
        s.adjustOption = c.adjust;
        s.adjustFilterParam = !c.adjustList.empty();
        if (c.run == Run::Pstep1) {
            s.executionOption = ExecutionOption::Parallel;
            s.parallelStepOption = ParallelStepOption::Pstep1;
        } else {
            s.executionOption = ExecutionOption::Sequential;
        }
        const RunSettings base = s;
        const InputTables data = tables;
        const std::string reference = run(c, base, data, EngineOption::Straightforward, 1);
        ASSERT_GT(reference.size(), 30u) << c.name;
        for (unsigned threads : {1u, 3u, 8u}) {
            EXPECT_EQ(run(c, base, data, EngineOption::Fast, threads), reference)
                << c.name << ", " << threads << " threads";
        }
    }
};

TEST_F(ObservedScanSameness, ParallelStepOne) {
    using D = DataTypeOption;
    const std::vector<ScanCase> cases = {
        // Two bands of tiles on one thread, several tiles of columns in each.
        {"binary, 400 markers", D::Binary, 120, 400, Run::Pstep1, 25, oneCell},
        {"binary H-vs-L", D::Binary, 90, 150, Run::Pstep1, 12, oneCellHVsL},
        // Several registers of affected and of unaffected subjects.
        {"binary, 1,300 subjects", D::Binary, 1300, 40, Run::Pstep1, 9, oneCell, {}, {}, {}, 0.01},
        // More than 31 registers of unaffected subjects: the byte sums are widened on the way.
        {"binary, 9,000 subjects", D::Binary, 9000, 12, Run::Pstep1, 6, oneCell, {}, {}, {}, 0.002},
        {"binary, no missing codes", D::Binary, 300, 60, Run::Pstep1, 8, oneCell, {}, {}, {}, 0.0},
        {"binary ranking", D::Binary, 80, 60, Run::Pstep1, 10, ranking},
        {"binary score test", D::Binary, 80, 60, Run::Pstep1, 10, scoreTest},
        {"binary KIV-like", D::Binary, 80, 60, Run::Pstep1, 10, kivLike},
        {"binary, every pair adjusted",
         D::Binary,
         80,
         40,
         Run::Pstep1,
         10,
         oneCell,
         {},
         AdjustOption::CoDominant},
        {"binary, listed markers adjusted",
         D::Binary,
         80,
         40,
         Run::Pstep1,
         10,
         oneCell,
         {},
         AdjustOption::Additive,
         {3, 20}},
        {"binary with -f", D::Binary, 100, 300, Run::Pstep1, 10, oneCell, {7, 250, 7}},
        {"continuous, 300 markers", D::Continuous, 60, 300, Run::Pstep1, 15, oneCell},
        {"survival", D::Survival, 50, 30, Run::Pstep1, 6, oneCell},
        {"multi-trait", D::Multi, 50, 30, Run::Pstep1, 6, oneCell},
    };
    for (const ScanCase& c : cases) expectSame(c);
}

TEST_F(ObservedScanSameness, SequentialRunsScanningOnTheirOwn) {
    using D = DataTypeOption;
    const std::vector<ScanCase> cases = {
        {"binary, 300 kept", D::Binary, 100, 60, Run::Sequential, 300, oneCell},
        {"binary H-vs-L, 400 kept", D::Binary, 70, 50, Run::Sequential, 400, oneCellHVsL},
        {"binary, -f name twice", D::Binary, 100, 120, Run::Sequential, 10, oneCell, {5, 5, 40}},
        {"binary ranking, -f name twice", D::Binary, 60, 80, Run::Sequential, 6, ranking, {9, 9}},
        {"continuous, 300 kept", D::Continuous, 50, 40, Run::Sequential, 300, oneCell},
        {"continuous, -f name twice",
         D::Continuous,
         50,
         60,
         Run::Sequential,
         8,
         oneCell,
         {2, 31, 2}},
    };
    for (const ScanCase& c : cases) expectSame(c);
}

}  // namespace
}  // namespace zovek
