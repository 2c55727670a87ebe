// The fast engine against the straightforward one: whole maxT (sequential and the three parallel
// steps), minP and marginal runs on many random data sets of every data type and mode, in both
// dimensions, with "-f" (a name listed twice too), "-a" and both adjustments and "--verbose",
// must write byte for byte the same result, top and permutation files and standard output, and
// leave the trait table in the same order, whatever the threads, the lanes of a block and the
// instruction-set version of the kernels, and with the packed columns read in place through
// recodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CoutCapture.hpp"
#include "InPlaceColumns.hpp"
#include "MaxTFixture.hpp"
#include "ModeSettings.hpp"
#include "RandomTables.hpp"
#include "app/ZovekError.hpp"
#include "procedures/MaxT.hpp"
#include "procedures/MinP.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;

enum class Procedure { MaxTSequential, MaxTParallel, MinP, MargP };

/// One mode of the statistics: the settings it sets and the dimensions it allows.
struct Mode {
    const char* name;
    DataTypeOption type;
    std::function<void(RunSettings&)> apply;
    bool single = true;  ///< valid for dimension 1
    bool pairs = true;   ///< valid for dimension 2
    bool adjustable = false;
};

std::vector<Mode> modes() {
    using G = GenerationOption;
    using A = AnalysisOption;
    using H = HypothesisOption;
    using T = TestTypeOption;
    std::vector<Mode> all;
    for (DataTypeOption type : {DataTypeOption::Binary, DataTypeOption::Continuous,
                                DataTypeOption::Survival, DataTypeOption::Multi}) {
        const bool classical = type == DataTypeOption::Binary || type == DataTypeOption::Continuous;
        for (A analysis : {A::HVsL, A::TwoTests}) {
            const bool adjustable =
                classical && (type == DataTypeOption::Binary || analysis == A::TwoTests);
            all.push_back({"hlo-one-cell", type,
                           [=](RunSettings& s) { hloMode(s, G::OneCellApproach, analysis); }, true,
                           true, adjustable});
            if (classical) {
                all.push_back({"hlo-ranking", type,
                               [=](RunSettings& s) { hloMode(s, G::HloRanking, analysis); }});
            }
        }
    }
    const DataTypeOption binary = DataTypeOption::Binary;
    const DataTypeOption continuous = DataTypeOption::Continuous;
    all.push_back({"multi-mode", binary,
                   [](RunSettings& s) { s.mainModeOption = MainModeOption::MultiMode; }});
    all.push_back({"kiv-like", binary,
                   [](RunSettings& s) { s.mainModeOption = MainModeOption::KivLikeMode; }});
    for (T test : {T::Score, T::LikelihoodRatio}) {
        all.push_back(
            {"association", binary, [=](RunSettings& s) { traditional(s, H::Association, test); }});
        all.push_back({"epistasis", binary,
                       [=](RunSettings& s) { traditional(s, H::Epistasis, test); }, false});
    }
    for (T test : {T::FTest, T::Wald}) {
        all.push_back({"association", continuous,
                       [=](RunSettings& s) { traditional(s, H::Association, test); }});
        all.push_back({"epistasis", continuous,
                       [=](RunSettings& s) { traditional(s, H::Epistasis, test); }, false});
    }
    for (T test : {T::Unset, T::Wald}) {
        all.push_back({"additive", continuous,
                       [=](RunSettings& s) { traditional(s, H::Additive, test); }, true, false});
    }
    for (A analysis : {A::HVsL, A::TwoTests}) {
        all.push_back({"hlo-one-cell-welch", continuous, [=](RunSettings& s) {
                           hloMode(s, G::OneCellApproach, analysis);
                           s.unequalVarParam = true;
                       }});
    }
    return all;
}

/// Random genotypes with missing codes, markers of one to five codes, and a trait of the data
/// type that depends on the first two markers, with tied values.
void makeData(DataTypeOption type, std::mt19937& generator) {
    auto& t = tables;
    const std::size_t subjects = std::uniform_int_distribution<std::size_t>(25, 140)(generator);
    const std::size_t markers = std::uniform_int_distribution<std::size_t>(4, 8)(generator);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (std::size_t m = 0; m < markers; ++m) {
        // Mostly three codes; now and then one, two, four or five (wide markers, whose cells the
        // kernels form from the genotype columns).
        const int codes = std::discrete_distribution<int>({0, 1, 2, 12, 2, 1})(generator);
        const double missing = uniform(generator) < 0.4 ? 0.06 : 0.0;
        appendRandomMarker(generator, subjects, codes, missing, "marker_" + std::to_string(m));
    }
    const auto risk = [&](std::size_t s) {
        return std::max<int>(t.snp_matrix[0][s], 0) + std::max<int>(t.snp_matrix[1][s], 0);
    };
    std::normal_distribution<double> noise(0.0, 1.0);
    const std::size_t traits = std::uniform_int_distribution<std::size_t>(2, 3)(generator);
    t.multi_diagnostic_matrix = MultiTraitMatrix(traits);
    for (std::size_t s = 0; s < subjects; ++s) {
        const int r = risk(s);
        switch (type) {
            case DataTypeOption::Binary: {
                const bool affected = uniform(generator) < 0.25 + 0.12 * r;
                t.binary_diagnostic_vect.push_back(affected ? 1 : 0);
                if (affected) ++t.affected_amount;
                break;
            }
            case DataTypeOption::Continuous:
                // Rounded now and then, so that equal values occur.
                t.continuous_diagnostic_vect.push_back(
                    uniform(generator) < 0.2 ? static_cast<double>(r) : 0.7 * r + noise(generator));
                break;
            case DataTypeOption::Survival:
                t.survival_diagnostic_vect.push_back(
                    {std::floor(1.0 + 20.0 * uniform(generator) / (1.0 + r)),
                     uniform(generator) < 0.3});
                break;
            default: {
                std::vector<double> row;
                for (std::size_t k = 0; k < traits; ++k)
                    row.push_back(0.5 * k * r + noise(generator));
                t.multi_diagnostic_matrix.appendRow(row);
                break;
            }
        }
    }
    t.unaffected_amount = t.binary_diagnostic_vect.size() - t.affected_amount;
    if (type == DataTypeOption::Survival) sortSurvivalSubjectsByTime();
}

/// Everything a run leaves behind.
struct Outcome {
    std::string out;
    std::map<std::string, std::string> files;
    std::string traitTable;
};

std::string bytesOf(const void* data, std::size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

/// The trait table as bytes, so that the comparison sees every bit.
std::string traitBytes() {
    const auto& t = tables;
    std::string bytes =
        bytesOf(t.binary_diagnostic_vect.data(), t.binary_diagnostic_vect.size() * 2) +
        bytesOf(t.continuous_diagnostic_vect.data(), t.continuous_diagnostic_vect.size() * 8);
    for (const SurvivalObject& s : t.survival_diagnostic_vect) {
        bytes += bytesOf(&s.time, sizeof s.time) + (s.censoring ? '1' : '0');
    }
    for (std::size_t r = 0; r < t.multi_diagnostic_matrix.rows(); ++r) {
        bytes += bytesOf(t.multi_diagnostic_matrix.row(r),
                         t.multi_diagnostic_matrix.traitAmount() * sizeof(double));
    }
    return bytes;
}

/// How an engine is set up.
struct Engine {
    EngineOption option;
    unsigned threads;
    std::uint16_t lanes;
    InstructionSet set = activeInstructionSet();
};

std::string engineName(const Engine& e) {
    std::ostringstream name;
    name << (e.option == EngineOption::Fast ? "fast" : "straightforward") << ", " << e.threads
         << " threads, " << e.lanes << " lanes, " << instructionSetName(e.set);
    return name.str();
}

/// The fast engines every configuration runs: one, several and whole blocks of lanes on one and
/// on several threads with the widest version of the kernels, and every narrower version this
/// processor runs on a single lane and on a partial block.
std::vector<Engine> fastEngines() {
    const EngineOption fast = EngineOption::Fast;
    std::vector<Engine> engines = {{fast, 1, 1}, {fast, 1, 64}, {fast, 3, 5}, {fast, 7, 3}};
    for (const InstructionSet set : supportedInstructionSets()) {
        if (set == activeInstructionSet()) continue;
        engines.push_back({fast, 1, 1, set});
        engines.push_back({fast, 3, 5, set});
    }
    return engines;
}

/// The kernels built while it lives use `set`.
class ForcedInstructionSet {
  public:
    explicit ForcedInstructionSet(InstructionSet set) : replaced_(forceInstructionSet(set)) {}
    ~ForcedInstructionSet() { forceInstructionSet(replaced_); }
    ForcedInstructionSet(const ForcedInstructionSet&) = delete;
    ForcedInstructionSet& operator=(const ForcedInstructionSet&) = delete;

  private:
    InstructionSet replaced_;
};

class EngineSameness : public ProcedureTest {
  protected:
    /// One configuration: settings to start every step from, the data, and the run.
    struct Configuration {
        std::string name;
        RunSettings base;
        InputTables data;
        Procedure run;
        std::uint16_t secondPermutations;  ///< of the second step 2 run of a parallel analysis
    };

    /// Runs one procedure step, recording what it prints; an error is recorded as its message.
    void step(const RunSettings& s, Outcome& outcome, const std::function<void()>& procedure) {
        settings = s;
        CoutCapture capture;
        try {
            procedure();
        } catch (const ZovekError& error) {
            outcome.out += std::string("thrown: ") + error.what() + '\n';
        }
        outcome.out += capture.text();
    }

    Outcome runWith(const Configuration& c, const Engine& engine) {
        const ForcedInstructionSet version(engine.set);
        for (const std::string& name : files()) zovek_test::fs::remove(dir / name);
        tables = c.data;
        RunSettings s = c.base;
        s.engineOption = engine.option;
        s.threadParam = engine.threads;
        s.laneBlockParam = engine.lanes;
        Outcome outcome;
        switch (c.run) {
            case Procedure::MaxTSequential:
                step(s, outcome, [] { MaxT(); });
                break;
            case Procedure::MaxTParallel: {
                s.executionOption = ExecutionOption::Parallel;
                s.parallelStepOption = ParallelStepOption::Pstep1;
                step(s, outcome, [] { MaxT(); });
                const std::uint16_t firstPermutations = s.permutationParam;
                s.parallelStepOption = ParallelStepOption::Pstep2;
                for (int k = 1; k <= 2; ++k) {
                    tables = c.data;
                    s.permFile = path("permut" + std::to_string(k) + ".txt");
                    s.randomParam = c.base.randomParam + k;
                    s.permutationParam = k == 1 ? firstPermutations : c.secondPermutations;
                    step(s, outcome, [] { MaxT(); });
                }
                s.parallelStepOption = ParallelStepOption::Pstep3;
                s.permFilesAmount = 2;
                s.permutationParam =
                    static_cast<std::uint16_t>(firstPermutations + c.secondPermutations);
                step(s, outcome, [] { MaxT(); });
                break;
            }
            case Procedure::MinP:
                step(s, outcome, [] { MinP(false); });
                break;
            case Procedure::MargP:
                step(s, outcome, [] { MinP(true); });
                break;
        }
        for (const std::string& name : files()) outcome.files[name] = read(name);
        outcome.traitTable = traitBytes();
        return outcome;
    }

    /// Random settings around `mode` for `run` in `dimension`, on fresh random data.
    Configuration configure(const Mode& mode, std::uint16_t dimension, Procedure run,
                            AdjustOption adjust, bool listedAdjustment, std::mt19937& generator) {
        tables = InputTables{};
        if (traitMaker) {
            traitMaker(generator);
        } else {
            makeData(mode.type, generator);
        }
        std::uniform_int_distribution<int> coin(0, 9);
        if (withinStrata) {
            // Two to four strata of random sizes, and now and then a subject alone in a stratum.
            const std::uint32_t strata = static_cast<std::uint32_t>(2 + coin(generator) % 3);
            std::vector<std::uint32_t> stratum(tables.snp_matrix[0].size());
            for (std::uint32_t& s : stratum) s = static_cast<std::uint32_t>(generator() % strata);
            if (coin(generator) < 5) stratum[generator() % stratum.size()] = strata;
            tables.strata = SubjectStrata(stratum);
        }
        RunSettings& s = settings;
        s = RunSettings{};
        s.outFile = path("result.txt");
        s.topFile = path("topfile.txt");
        s.permFilesPrefix = path("permut");
        s.progressOption = ProgressOption::Off;
        s.executionOption = ExecutionOption::Sequential;
        s.dataTypeOption = mode.type;
        s.dimensionParam = dimension;
        mode.apply(s);
        s.minGroupSizeParam = static_cast<std::uint16_t>(2 + coin(generator) % 5);
        s.pvalParam = coin(generator) < 5 ? 0.3 : 0.05;
        s.targetParam = 0.3;
        s.resultSizeParam = static_cast<std::uint16_t>(1 + coin(generator));
        // Mostly not a multiple of the lanes of a block.
        s.permutationParam = static_cast<std::uint16_t>(5 + 3 * coin(generator));
        s.randomParam = generator();
        s.expertHashTableParam = static_cast<std::uint16_t>(1 + coin(generator) % 3);
        s.verboseParam = coin(generator) < 3;
        const std::uint64_t markers = tables.snp_matrix.size();
        if (dimension == 2 && coin(generator) < 4) {
            s.filterParam = true;
            tables.snp_filter_vect = {generator() % markers};
            // A name given twice enumerates its pairs twice.
            if (coin(generator) < 5) tables.snp_filter_vect.push_back(tables.snp_filter_vect[0]);
            if (coin(generator) < 3) tables.snp_filter_vect.push_back(generator() % markers);
        }
        if (!s.filterParam && coin(generator) < 2) {
            // All candidates kept but one: the largest permuted statistics of a block are then
            // mostly those of kept candidates, and the maximum of the others must still be found.
            const std::uint64_t candidates = dimension == 1 ? markers : markers * (markers - 1) / 2;
            s.resultSizeParam = static_cast<std::uint16_t>(candidates - 1);
        }
        s.adjustOption = adjust;
        if (listedAdjustment) {
            s.adjustFilterParam = true;
            tables.adjust_filter_vect = {generator() % markers};
        }
        std::ostringstream name;
        name << mode.name << " (type " << static_cast<int>(mode.type) << ", main mode "
             << static_cast<int>(s.mainModeOption) << ", test "
             << static_cast<int>(s.testTypeOption) << ", analysis "
             << static_cast<int>(s.analysisOption) << "), dimension " << dimension << ", run "
             << static_cast<int>(run) << ", adjust " << static_cast<int>(adjust)
             << (listedAdjustment ? " listed" : "") << (s.filterParam ? ", -f" : "")
             << (s.verboseParam ? ", verbose" : "") << ", P " << s.permutationParam;
        return {name.str(), s, tables, run, static_cast<std::uint16_t>(4 + coin(generator))};
    }

    void expectSameEverywhere(const Configuration& c) {
        const Outcome reference = runWith(c, {EngineOption::Straightforward, 1, 64});
        ASSERT_TRUE(reference.files.count("result.txt") || reference.files.count("topfile.txt"))
            << c.name << ": nothing written";
        const auto expectSame = [&](const Configuration& run, const Engine& engine,
                                    const std::string& how) {
            const Outcome outcome = runWith(run, engine);
            EXPECT_EQ(outcome.out, reference.out) << c.name << how << " / " << engineName(engine);
            EXPECT_EQ(outcome.files, reference.files)
                << c.name << how << " / " << engineName(engine);
            EXPECT_TRUE(outcome.traitTable == reference.traitTable)
                << c.name << how << " / " << engineName(engine) << ": trait table order";
        };
        for (const Engine& engine : fastEngines()) expectSame(c, engine, "");
        // The packed columns in place in foreign bytes, read through recodings, as a fileset's
        // columns are read from the bed file.
        Configuration inPlace = c;
        std::mt19937 generator(static_cast<unsigned>(c.base.randomParam));
        inPlace.data.snp_matrix = inPlaceCopy(c.data.snp_matrix, generator);
        expectSame(inPlace, {EngineOption::Straightforward, 1, 64}, ", in place");
        expectSame(inPlace, {EngineOption::Fast, 3, 5}, ", in place");
    }

    /// Permutations within random strata ("--within") in every configuration.
    bool withinStrata = false;
    /// When set, makes the data of every configuration in place of `makeData`.
    std::function<void(std::mt19937&)> traitMaker;

    /// Every mode of `type` in every run it allows, on `rounds` random data sets each.
    void checkDataType(DataTypeOption type, unsigned seed, int rounds) {
        std::mt19937 generator(seed);
        for (int round = 0; round < rounds; ++round) {
            for (const Mode& mode : modes()) {
                if (mode.type == type) checkMode(mode, generator);
            }
        }
    }

    void checkMode(const Mode& mode, std::mt19937& generator) {
        const Procedure all[] = {Procedure::MaxTSequential, Procedure::MaxTParallel,
                                 Procedure::MinP, Procedure::MargP};
        for (std::uint16_t dimension : {1, 2}) {
            if ((dimension == 1 && !mode.single) || (dimension == 2 && !mode.pairs)) continue;
            for (Procedure run : all) {
                expectSameEverywhere(
                    configure(mode, dimension, run, AdjustOption::Unset, false, generator));
            }
            if (dimension == 1 || !mode.adjustable) continue;
            // Main-effect adjustment exists for maxT only.
            for (AdjustOption adjust : {AdjustOption::CoDominant, AdjustOption::Additive}) {
                for (bool listed : {false, true}) {
                    for (Procedure run : {Procedure::MaxTSequential, Procedure::MaxTParallel}) {
                        expectSameEverywhere(
                            configure(mode, dimension, run, adjust, listed, generator));
                    }
                }
            }
        }
    }
};

TEST_F(EngineSameness, BinaryRuns) { checkDataType(DataTypeOption::Binary, 101, 3); }
TEST_F(EngineSameness, ContinuousRuns) { checkDataType(DataTypeOption::Continuous, 202, 3); }
TEST_F(EngineSameness, SurvivalRuns) { checkDataType(DataTypeOption::Survival, 303, 6); }
TEST_F(EngineSameness, MultiTraitRuns) { checkDataType(DataTypeOption::Multi, 404, 6); }

/// Continuous data built to sit on the decisions of a one-pass screening: `kind` 0 a trait of
/// 1e6 plus noise a thousand times smaller (one-pass sums cancel), 1 the values 0, 1 and 2
/// with every marker twice (permuted statistics tied with each other, with the running maxima
/// and with the observed ones), 2 half the subjects at one value (constant cells) and a marker
/// whose rarest code one subject carries; missing genotypes in all.
void makeAdversarialContinuous(int kind, std::mt19937& generator) {
    auto& t = tables;
    const std::size_t subjects = std::uniform_int_distribution<std::size_t>(30, 90)(generator);
    const std::size_t markers = kind == 1 ? 5 : 10;
    std::vector<GenotypeColumn> columns;
    for (std::size_t m = 0; m < markers; ++m) {
        GenotypeColumn column(subjects);
        for (GenotypeCode& c : column) {
            c = m % 2 == 0 && generator() % 20 == 0 ? kMissingGenotype
                                                    : static_cast<GenotypeCode>(generator() % 3);
        }
        columns.push_back(column);
        if (kind == 1) columns.push_back(column);
    }
    if (kind == 2) {
        for (GenotypeCode& c : columns[1]) c = c == 2 ? GenotypeCode{1} : c;
        columns[1][generator() % subjects] = 2;
    }
    for (const GenotypeColumn& column : columns) {
        t.snp_matrix.push_back(column);
        const GenotypeCode largest = *std::max_element(column.begin(), column.end());
        t.dimension_vect.push_back(static_cast<std::uint16_t>(std::max<int>(largest, 0) + 1));
        t.snp_names.push_back("marker_" + std::to_string(t.snp_names.size()));
    }
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t s = 0; s < subjects; ++s) {
        const double r = std::max<int>(t.snp_matrix[0][s], 0);
        double value = 0.0;
        switch (kind) {
            case 0:
                value = 1e6 + 1e-3 * (0.7 * r + noise(generator));
                break;
            case 1:
                value = static_cast<double>(generator() % 3);
                break;
            default:
                value = s % 2 == 0 ? 3.0 : 0.7 * r + noise(generator);
                break;
        }
        t.continuous_diagnostic_vect.push_back(value);
    }
}

TEST_F(EngineSameness, ContinuousOneCellRunsOnAdversarialTraits) {
    std::mt19937 generator(909);
    for (int kind = 0; kind < 3; ++kind) {
        traitMaker = [kind](std::mt19937& g) { makeAdversarialContinuous(kind, g); };
        for (const AnalysisOption analysis : {AnalysisOption::HVsL, AnalysisOption::TwoTests}) {
            const Mode mode{
                "hlo-one-cell adversarial", DataTypeOption::Continuous,
                [=](RunSettings& s) { hloMode(s, GenerationOption::OneCellApproach, analysis); }};
            for (Procedure run : {Procedure::MaxTSequential, Procedure::MaxTParallel}) {
                for (int round = 0; round < 2; ++round) {
                    expectSameEverywhere(
                        configure(mode, 2, run, AdjustOption::Unset, false, generator));
                }
            }
        }
    }
}

// Within strata the shuffle draws another sequence of permutations; both engines must still
// evaluate the very same ones.
TEST_F(EngineSameness, BinaryRunsWithinStrata) {
    withinStrata = true;
    checkDataType(DataTypeOption::Binary, 505, 1);
}
TEST_F(EngineSameness, ContinuousRunsWithinStrata) {
    withinStrata = true;
    checkDataType(DataTypeOption::Continuous, 606, 1);
}
TEST_F(EngineSameness, SurvivalRunsWithinStrata) {
    withinStrata = true;
    checkDataType(DataTypeOption::Survival, 707, 2);
}
TEST_F(EngineSameness, MultiTraitRunsWithinStrata) {
    withinStrata = true;
    checkDataType(DataTypeOption::Multi, 808, 2);
}

}  // namespace
}  // namespace zovek
