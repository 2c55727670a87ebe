// The permutation maxima and the details file of the maxT procedure: each maximum against every
// candidate valued on the permutation directly, and both files byte for byte the same whatever
// the engine, threads, lanes of a block and number of kept results, in a sequential run and in
// parallel step 2.
#include "procedures/PermutationMaxima.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "MaxTFixture.hpp"
#include "ModeSettings.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/DetailsFile.hpp"
#include "procedures/HashMap.hpp"
#include "procedures/MaxT.hpp"
#include "procedures/StatisticSelection.hpp"
#include "procedures/TraitShuffle.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;

/// One analysis: the data type, its statistic settings and the dimension.
struct Analysis {
    const char* name;
    DataTypeOption type;
    std::uint16_t dimension;
    // Called by configure() after the data type and dimension are set and before the shared
    // parameters, so a value that configure() sets later wins over one set here.
    void (*apply)(RunSettings&);
};

void oneCellTwoTests(RunSettings& s) {
    hloMode(s, GenerationOption::OneCellApproach, AnalysisOption::TwoTests);
}
void oneCellHvsL(RunSettings& s) {
    hloMode(s, GenerationOption::OneCellApproach, AnalysisOption::HVsL);
}
void ranking(RunSettings& s) { hloMode(s, GenerationOption::HloRanking, AnalysisOption::HVsL); }
void kivLike(RunSettings& s) { s.mainModeOption = MainModeOption::KivLikeMode; }
// Builds on oneCellTwoTests, so "binary adjusted pairs" differs from "binary pairs" in the
// adjustment alone.
void adjusted(RunSettings& s) {
    oneCellTwoTests(s);
    s.adjustOption = AdjustOption::CoDominant;
}
void score(RunSettings& s) { traditional(s, HypothesisOption::Association, TestTypeOption::Score); }

// ParallelStepTwoWritesTheMaximaOfTheSequentialRun picks rows 0, 5 and 7 by index, so a row
// inserted before them changes which analyses that test covers.
const Analysis kAnalyses[] = {
    {"binary pairs", DataTypeOption::Binary, 2, &oneCellTwoTests},
    {"binary markers", DataTypeOption::Binary, 1, &ranking},
    {"binary kiv-like pairs", DataTypeOption::Binary, 2, &kivLike},
    {"binary adjusted pairs", DataTypeOption::Binary, 2, &adjusted},
    {"binary score markers", DataTypeOption::Binary, 1, &score},
    {"continuous pairs", DataTypeOption::Continuous, 2, &ranking},
    {"continuous adjusted pairs", DataTypeOption::Continuous, 2, &adjusted},
    {"survival pairs", DataTypeOption::Survival, 2, &oneCellHvsL},
    {"multi-trait pairs", DataTypeOption::Multi, 2, &oneCellTwoTests},
    {"multi-trait markers", DataTypeOption::Multi, 1, &oneCellHvsL},
};

/// How an engine is set up.
struct Engine {
    EngineOption option;
    unsigned threads;
    std::uint16_t lanes;
};

// The first entry runs first and supplies the details file that the others are compared with.
// Entry 3, with several threads and a block of 5 lanes, is also picked by index for the reference
// runs of the parallel test.
const Engine kEngines[] = {{EngineOption::Straightforward, 1, 64},
                           {EngineOption::Fast, 1, 1},
                           {EngineOption::Fast, 1, 64},
                           {EngineOption::Fast, 3, 5},
                           {EngineOption::Fast, 7, 64}};

class PermutationMaximaTest : public ProcedureTest {
  protected:
    /// Random data of `type` whose trait depends on the first two markers, with missing codes.
    void makeData(DataTypeOption type, unsigned seed) {
        // 90 subjects and 6 markers; the loop over subjects below and the candidate counts in the
        // first test repeat these numbers and must change with them.
        makeGenotypes(90, 6, seed);
        std::mt19937 generator(seed + 7);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::normal_distribution<double> noise(0.0, 1.0);
        auto& t = tables;
        std::vector<GenotypeColumn> columns;
        for (const GenotypeColumnView column : t.snp_matrix) {
            columns.push_back(column.codes());
            for (GenotypeCode& code : columns.back()) {
                if (uniform(generator) < 0.04) code = kMissingGenotype;
            }
        }
        // The loop edits copies of the columns' codes, so the missing codes reach the tables only
        // through this assignment. It comes before the trait is drawn, because the risk is
        // computed from the final codes.
        t.snp_matrix = columns;
        t.multi_diagnostic_matrix = MultiTraitMatrix(2);
        for (std::size_t s = 0; s < 90; ++s) {
            // A negative code counts as 0, so a missing genotype does not lower the risk. Codes 1
            // and 2 give risk 3, hence a probability of 0.2 + 0.15 * 3 = 0.65 of being affected in
            // binary data.
            const int risk =
                std::max<int>(t.snp_matrix[0][s], 0) + std::max<int>(t.snp_matrix[1][s], 0);
            switch (type) {
                case DataTypeOption::Binary: {
                    const bool affected = uniform(generator) < 0.2 + 0.15 * risk;
                    // The trait vectors are appended to and affected_amount is counted up, so both
                    // must be empty or zero on entry; the tests call SetUp() before each
                    // makeData() for this.
                    t.binary_diagnostic_vect.push_back(affected ? 1 : 0);
                    if (affected) ++t.affected_amount;
                    break;
                }
                case DataTypeOption::Continuous:
                    t.continuous_diagnostic_vect.push_back(0.6 * risk + noise(generator));
                    break;
                case DataTypeOption::Survival:
                    // Already in time order, as the reader hands them over.
                    t.survival_diagnostic_vect.push_back(
                        {static_cast<double>(s) / (1.0 + risk), uniform(generator) < 0.3});
                    break;
                default:
                    t.multi_diagnostic_matrix.appendRow(
                        {0.5 * risk + noise(generator), noise(generator) - 0.3 * risk});
                    break;
            }
        }
        t.unaffected_amount = t.binary_diagnostic_vect.size() - t.affected_amount;
        if (type == DataTypeOption::Survival) {
            // Dividing by a risk that differs between subjects mixes the order of the times:
            // subject 20 with risk 0 gets 20, while subject 30 with risk 2 gets 10. Sorting
            // restores ascending times, and equal times keep their order.
            std::stable_sort(
                t.survival_diagnostic_vect.begin(), t.survival_diagnostic_vect.end(),
                [](const SurvivalObject& a, const SurvivalObject& b) { return a.time < b.time; });
        }
    }

    // Must run before directMaxima(), which takes the seed, the number of permutations and the
    // dimension from these settings.
    void configure(const Analysis& analysis, std::uint16_t resultSize) {
        RunSettings& s = settings;
        s.dataTypeOption = analysis.type;
        s.dimensionParam = analysis.dimension;
        s.executionOption = ExecutionOption::Sequential;
        s.progressOption = ProgressOption::Off;
        analysis.apply(s);
        s.minGroupSizeParam = 5;
        s.pvalParam = 0.2;
        s.targetParam = 0.3;
        s.resultSizeParam = resultSize;
        s.permutationParam = 23;
        s.randomParam = 77;
        s.detailsFile = path("details.txt");
        s.permMaximaFile = path("maxima.txt");
    }

    /// Every permutation's largest statistic over every candidate, valued one by one on a copy
    /// of the observed trait shuffled as the counts shuffle it.
    static std::vector<double> directMaxima() {
        return visitTraitTable([](const auto& observed) {
            using Trait = std::decay_t<decltype(observed)>;
            // The copy is shuffled in place and never reset, so each permutation starts from the
            // previous one's order. The shuffles must therefore run in sequence from a single
            // seeding, with none skipped.
            Trait trait = observed;
            const CandidateStatistic<Trait> statistic(pairAdjustmentOfRun());
            std::vector<double> maxima;
            seedPermutations(settings.randomParam);
            for (std::uint32_t p = 0; p < settings.permutationParam; ++p) {
                shuffleSubjects(trait);
                // Starting at 0 means a permutation without any positive statistic yields 0. A NaN
                // value fails the comparison below and is passed over as well.
                double largest = 0.0;
                // Generic, so that the same code values a MarkerPair or a Marker, depending on the
                // dimension.
                const auto offer = [&](const auto& c) {
                    const double value = statistic(trait, c);
                    if (value > largest) largest = value;
                };
                if (settings.dimensionParam == 2) {
                    CandidateEnumeration<MarkerPair>(HashMap::hashTableSize).forEach(offer);
                } else {
                    CandidateEnumeration<Marker>(HashMap::hashTableSize).forEach(offer);
                }
                maxima.push_back(largest);
            }
            return maxima;
        });
    }

    std::vector<double> maximaFile() const {
        std::istringstream in(read("maxima.txt"));
        std::vector<double> values;
        for (std::string line; std::getline(in, line);) {
            // The values are later compared for exact equality, which works because the file holds
            // enough digits to read back the same double.
            values.push_back(std::strtod(line.c_str(), nullptr));
        }
        return values;
    }

    /// Runs the sequential procedure with `engine` on a fresh copy of `data`.
    void runWith(const InputTables& data, const Engine& engine) {
        // Emptying the folder first lets files() show just what this run wrote. Whatever a caller
        // still needs from an earlier run must be read before this call.
        clear();
        tables = data;
        settings.engineOption = engine.option;
        settings.threadParam = engine.threads;
        settings.laneBlockParam = engine.lanes;
        MaxT();
    }
};

std::string nameOf(const Analysis& analysis, std::uint16_t resultSize, const Engine& engine) {
    std::ostringstream name;
    name << analysis.name << ", -n " << resultSize << ", "
         << (engine.option == EngineOption::Fast ? "fast" : "straightforward") << " engine, "
         << engine.threads << " threads, " << engine.lanes << " lanes";
    return name.str();
}

TEST_F(PermutationMaximaTest, EveryMaximumIsTheLargestStatisticOfItsPermutation) {
    unsigned seed = 3;
    for (const Analysis& analysis : kAnalyses) {
        // GoogleTest runs SetUp() once per test, so it is called again here to give each analysis
        // a fresh fixture.
        SetUp();
        makeData(analysis.type, ++seed);
        // Six markers form 6 * 5 / 2 = 15 pairs, or stand as 6 single candidates.
        const std::uint16_t candidates = analysis.dimension == 2 ? 15 : 6;
        // One kept result, some, all but one (the others' maximum comes from one candidate) and
        // every candidate (it comes from the kept ones alone).
        for (const std::uint16_t resultSize :
             {std::uint16_t{1}, std::uint16_t{4}, static_cast<std::uint16_t>(candidates - 1),
              candidates}) {
            configure(analysis, resultSize);
            // Kept aside because runWith() replaces the tables for each engine.
            const InputTables data = tables;
            const std::vector<double> expected = directMaxima();
            ASSERT_EQ(expected.size(), 23u);
            std::string details;
            for (const Engine& engine : kEngines) {
                runWith(data, engine);
                const std::string name = nameOf(analysis, resultSize, engine);
                EXPECT_EQ(maximaFile(), expected) << name;
                // Reset for each result size, so the first engine's file is the reference for the
                // others at that size.
                if (details.empty()) details = read("details.txt");
                EXPECT_EQ(read("details.txt"), details) << name;
                EXPECT_EQ(files(),
                          (std::vector<std::string>{"details.txt", "maxima.txt", "result.txt"}))
                    << name;
            }
        }
    }
}

TEST_F(PermutationMaximaTest, ParallelStepTwoWritesTheMaximaOfTheSequentialRun) {
    for (const Analysis& analysis : {kAnalyses[0], kAnalyses[5], kAnalyses[7]}) {
        SetUp();
        makeData(analysis.type, 41);
        configure(analysis, 3);
        const InputTables data = tables;
        runWith(data, kEngines[3]);
        // Read now, since the next runWith() clears the folder.
        const std::string sequential = read("maxima.txt");

        // No details file is requested from the parallel steps, and the list of files expected
        // below has none.
        settings.detailsFile.clear();
        settings.executionOption = ExecutionOption::Parallel;
        settings.parallelStepOption = ParallelStepOption::Pstep1;
        runWith(data, kEngines[3]);
        // Step 1 runs once, and its top file is held in memory so that each engine's step 2 starts
        // from the same input.
        const std::string topFile = read("topfile.txt");
        settings.parallelStepOption = ParallelStepOption::Pstep2;
        for (const Engine& engine : kEngines) {
            // The steps of runWith() are spelled out here because the top file has to be written
            // between clearing the folder and calling MaxT().
            clear();
            write("topfile.txt", topFile);
            tables = data;
            settings.engineOption = engine.option;
            settings.threadParam = engine.threads;
            settings.laneBlockParam = engine.lanes;
            MaxT();
            EXPECT_EQ(read("maxima.txt"), sequential) << nameOf(analysis, 3, engine);
            EXPECT_EQ(files(),
                      (std::vector<std::string>{"maxima.txt", "permut1.txt", "topfile.txt"}));
        }
    }
}

TEST_F(PermutationMaximaTest, NaNStatisticsOfKeptRecordsArePassedOver) {
    PermutationMaxima maxima;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each note() gives one line, the larger of the kept statistics and the second argument. Here
    // the NaN is skipped and 2 beats 0.5; next, with NaN alone, the 0 remains; then 7.5 beats the
    // kept 3.
    maxima.note({nan, 2.0, 1.0}, 0.5);
    maxima.note({nan, nan}, 0.0);
    maxima.note({1.0, 3.0}, 7.5);
    // 0.1 + 0.2 is not the double nearest to 0.3, so the expected line needs all 17 significant
    // digits; a shorter format would print 0.3 and fail.
    maxima.note({0.1}, 0.1 + 0.2);
    settings.permMaximaFile = path("maxima.txt");
    maxima.write();
    EXPECT_EQ(read("maxima.txt"), "2\n0\n7.5\n0.30000000000000004\n");
}

}  // namespace
}  // namespace zovek
