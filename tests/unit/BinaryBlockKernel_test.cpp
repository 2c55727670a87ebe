// The binary block kernel against the binary statistics themselves: on many random data sets,
// for every variant of the run settings and every instruction-set version available here,
// each lane's value must be the statistic's value on that lane's trait vector, bit for bit.
#include "stats/engine/binary/BinaryBlockKernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ModeSettings.hpp"
#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/engine/binary/BinaryKernelCells.hpp"
#include "stats/engine/binary/BinaryKernelPopcount.hpp"

namespace zovek {
namespace {

using Trait = std::vector<std::uint16_t>;

// Compares the bit patterns, so 0.0 and -0.0 differ although == holds them equal, while two NaNs
// of the same pattern match although == would part them.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A random study: genotype columns in `tables` and one trait vector per lane.
struct KernelData {
    // Lane 0 is the trait the totals in `tables` were counted from; the index here is also the
    // lane number in the block that makeBlock() fills.
    std::vector<Trait> lanes;
    std::string description;
};

// Markers of every kind the kernel meets: codes 0..2 or fewer, a category count above the
// largest code, every code missing, and markers it must leave to the statistic (codes 3+, or
// a code at or above the category count).
KernelData makeData(std::mt19937_64& rng, std::size_t subjects, std::size_t laneAmount,
                    double missing, double affectedShare, bool foreignLanes) {
    // The genotype columns go into the global `tables` and only the lanes are returned, so the
    // result fits `tables` only until the next call replaces them.
    tables = InputTables{};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct MarkerShape {
        int codes;
        std::uint16_t dimension;  // 0: largest code + 1, as the data-file reader sets it
    };
    // The order matters, because other tests name these markers by index. Index 4 has codes 0..1
    // under a category count of 3, index 5 misses all its genotypes, index 7 has four codes, and
    // index 8 draws codes 0..2 under a count of 2, so its code 2 lies outside the count.
    const std::vector<MarkerShape> shapes = {{3, 0}, {2, 0}, {3, 0}, {1, 0}, {2, 3},
                                             {0, 1}, {3, 0}, {4, 0}, {3, 2}};
    for (const MarkerShape& shape : shapes) {
        GenotypeColumn column(subjects, kMissingGenotype);
        std::uint16_t largest = 0;
        for (std::size_t s = 0; s < subjects; ++s) {
            // Testing for zero codes first keeps `rng() % 0` from being reached further down. The
            // draw lies in [0, 1), so a share of 0.0 drops no genotype and a share of 1.0 leaves
            // the column wholly missing.
            if (shape.codes == 0 || unit(rng) < missing) continue;
            column[s] = static_cast<GenotypeCode>(rng() % static_cast<unsigned>(shape.codes));
            largest = std::max<std::uint16_t>(largest, static_cast<std::uint16_t>(column[s]));
        }
        tables.snp_names.push_back("m" + std::to_string(tables.snp_matrix.size()));
        tables.snp_matrix.push_back(column);
        // `largest` stays 0 when no genotype was drawn, so a wholly missing column whose shape
        // asks for 0 gets a category count of 1, not 0.
        tables.dimension_vect.push_back(shape.dimension == 0 ? largest + 1 : shape.dimension);
    }

    // Lane 0 is the trait; the others are permutations of it, except (with `foreignLanes`)
    // some unrelated vectors whose totals differ from those of the tables.
    KernelData data;
    Trait trait(subjects);
    // Status 1 is affected. The rest is split evenly between 0 and 2, so counting has to treat
    // both as unaffected: with a share of 0.4, about 40 % are 1, 30 % are 0 and 30 % are 2.
    for (auto& status : trait) status = unit(rng) < affectedShare ? 1 : (rng() % 2 ? 0 : 2);
    tables.binary_diagnostic_vect = trait;
    tables.affected_amount = static_cast<std::uint64_t>(std::count(trait.begin(), trait.end(), 1));
    // Taken as the remainder and not by counting zeros, because the unaffected hold status 2 as
    // well as 0.
    tables.unaffected_amount = subjects - tables.affected_amount;
    data.lanes.push_back(trait);
    for (std::size_t lane = 1; lane < laneAmount; ++lane) {
        Trait copy = trait;
        // Lanes 5, 10, 15 and so on are the foreign ones, so a data set needs at least six lanes
        // to have any; with nine lanes only lane 5 is foreign.
        if (foreignLanes && lane % 5 == 0) {
            // About half the subjects become affected whatever `affectedShare` was, while `tables`
            // keeps the totals of lane 0. With a share of 0.05 and 1500 subjects, that is some 750
            // affected against a total of about 75.
            for (auto& status : copy) status = unit(rng) < 0.5 ? 1 : 0;
        } else {
            // A permutation keeps the number of affected subjects, so the totals in `tables` hold
            // for this lane too.
            std::shuffle(copy.begin(), copy.end(), rng);
        }
        data.lanes.push_back(copy);
    }
    std::ostringstream description;
    description << subjects << " subjects, " << laneAmount << " lanes, missing " << missing
                << ", affected " << affectedShare << (foreignLanes ? ", foreign lanes" : "");
    data.description = description.str();
    return data;
}

// The subject count comes from the first column of the global `tables`, so `tables` must still
// hold the study that `data` was made with.
BinaryTraitBlock makeBlock(const KernelData& data) {
    BinaryTraitBlock block(tables.snp_matrix[0].size(), data.lanes.size());
    for (std::size_t lane = 0; lane < data.lanes.size(); ++lane)
        block.setLane(lane, data.lanes[lane]);
    return block;
}

// A variant of the run settings, with the kernel call and the statistic it must reproduce.
struct Variant {
    std::string name;
    // Sets only the fields the variant cares about; the caller must hand it freshly reset
    // settings, or values of the variant before would leak in.
    std::function<void(RunSettings&)> configure;
    // Chooses both the kernel method in kernelValues() and the statistic in statisticOf(), so the
    // two sides of the comparison cannot drift apart.
    enum class Call { Marker, Pair, Adjusted } call;
    // The two flags are read only for Call::Adjusted and are passed alike to the kernel and the
    // statistic.
    bool adjustFirst = false;
    bool adjustSecond = false;
};

// Builds 34 variants: fourteen unadjusted settings, each run on single markers and on pairs, and
// two adjustments, each with both markers, the first or the second adjusted.
std::vector<Variant> variants() {
    using Call = Variant::Call;
    const auto hlo = [](GenerationOption generation, AnalysisOption analysis, double p,
                        std::uint16_t minGroup, double target) {
        // Captures by value, because the returned function runs long after the parameters of the
        // outer call are gone.
        return [=](RunSettings& s) {
            s.mainModeOption = MainModeOption::HloMode;
            s.generationOption = generation;
            s.analysisOption = analysis;
            s.pvalParam = p;
            s.minGroupSizeParam = minGroup;
            s.targetParam = target;
        };
    };
    const auto classical = [](MainModeOption mode, HypothesisOption hypothesis,
                              TestTypeOption test) {
        return [=](RunSettings& s) {
            s.mainModeOption = mode;
            s.hypothesisOption = hypothesis;
            s.testTypeOption = test;
        };
    };
    // Leaves the analysis option, the p-value and the target at the defaults of RunSettings; only
    // the group size is lowered to 3.
    const auto adjusted = [](AdjustOption adjust) {
        return [=](RunSettings& s) {
            s.mainModeOption = MainModeOption::HloMode;
            s.generationOption = GenerationOption::OneCellApproach;
            s.adjustOption = adjust;
            s.minGroupSizeParam = 3;
        };
    };
    const auto oneCell = GenerationOption::OneCellApproach;
    const auto ranking = GenerationOption::HloRanking;
    const std::vector<std::pair<std::string, std::function<void(RunSettings&)>>> unadjusted = {
        {"one-cell H-VS-L", hlo(oneCell, AnalysisOption::HVsL, 0.1, 10, 0.3)},
        {"one-cell TWO-TESTS", hlo(oneCell, AnalysisOption::TwoTests, 0.1, 10, 0.3)},
        // An unset option is read as H against L, as the statistic reads it.
        {"one-cell analysis unset", hlo(oneCell, AnalysisOption::Unset, 0.1, 10, 0.3)},
        {"one-cell H-VS-L p 0.5 min 2", hlo(oneCell, AnalysisOption::HVsL, 0.5, 2, 0.3)},
        {"one-cell TWO-TESTS p 1 min 2", hlo(oneCell, AnalysisOption::TwoTests, 1.0, 2, 0.3)},
        {"ranking H-VS-L", hlo(ranking, AnalysisOption::HVsL, 0.1, 10, 0.3)},
        {"ranking TWO-TESTS target 0.5", hlo(ranking, AnalysisOption::TwoTests, 0.1, 10, 0.5)},
        {"KIV-LIKE", [](RunSettings& s) { s.mainModeOption = MainModeOption::KivLikeMode; }},
        {"association score", classical(MainModeOption::TraditionalMode,
                                        HypothesisOption::Association, TestTypeOption::Score)},
        {"association likelihood ratio",
         classical(MainModeOption::TraditionalMode, HypothesisOption::Association,
                   TestTypeOption::LikelihoodRatio)},
        {"epistasis likelihood ratio",
         classical(MainModeOption::TraditionalMode, HypothesisOption::Epistasis,
                   TestTypeOption::LikelihoodRatio)},
        {"epistasis score", classical(MainModeOption::TraditionalMode, HypothesisOption::Epistasis,
                                      TestTypeOption::Score)},
        {"ranking H-VS-L target 0.1", hlo(ranking, AnalysisOption::HVsL, 0.1, 10, 0.1)},
        {"MULTI-MODE defaults",
         classical(MainModeOption::MultiMode, HypothesisOption::Unset, TestTypeOption::Unset)},
    };
    std::vector<Variant> all;
    for (const auto& [name, configure] : unadjusted) {
        all.push_back({name + " 1D", configure, Call::Marker});
        all.push_back({name + " 2D", configure, Call::Pair});
    }
    // Adjusting neither marker is not among the variants; each of the other three flag
    // combinations is.
    for (const AdjustOption adjust : {AdjustOption::CoDominant, AdjustOption::Additive}) {
        const std::string name = adjust == AdjustOption::CoDominant ? "CO-DOMINANT" : "ADDITIVE";
        all.push_back({name + " both", adjusted(adjust), Call::Adjusted, true, true});
        all.push_back({name + " first", adjusted(adjust), Call::Adjusted, true, false});
        all.push_back({name + " second", adjusted(adjust), Call::Adjusted, false, true});
    }
    return all;
}

// Gives the value the kernel must reproduce for one lane. It passes the totals of `tables` and not
// those of `trait`, also for foreign lanes, since the kernel is built from the same `tables`. `j`
// is not used for Call::Marker.
double statisticOf(const Variant& variant, const Trait& trait, std::uint64_t i, std::uint64_t j) {
    const auto& m = tables.snp_matrix;
    const auto& d = tables.dimension_vect;
    switch (variant.call) {
        case Variant::Call::Marker:
            return BinaryTestStat::computeBinary1DTestStat(
                trait, m[i], d[i], tables.affected_amount, tables.unaffected_amount, false);
        case Variant::Call::Pair:
            return BinaryTestStat::computeBinary2DTestStat(trait, m[i], m[j], d[i], d[j],
                                                           tables.affected_amount,
                                                           tables.unaffected_amount, false);
        // Leaves the switch so that the adjusted statistic is the function's final return, which
        // gives every path a value.
        case Variant::Call::Adjusted:
            break;
    }
    return BinaryTestStat::computeBinary2DAdjust(trait, m[i], m[j], d[i], d[j], variant.adjustFirst,
                                                 variant.adjustSecond, tables.affected_amount,
                                                 tables.unaffected_amount, false);
}

// Fills one double per lane of `block`, so `out` must have room for all its lanes. `j` is not used
// for Call::Marker.
void kernelValues(const BinaryBlockKernel& kernel, const Variant& variant,
                  const BinaryTraitBlock& block, std::uint64_t i, std::uint64_t j, double* out) {
    switch (variant.call) {
        case Variant::Call::Marker:
            return kernel.marker(block, i, out);
        case Variant::Call::Pair:
            return kernel.pair(block, i, j, out);
        case Variant::Call::Adjusted:
            return kernel.adjustedPair(block, i, j, variant.adjustFirst, variant.adjustSecond, out);
    }
}

// The candidates of a variant: every covered marker, or every ordered pair of covered markers
// (both orders, and a marker with itself).
std::vector<std::pair<std::uint64_t, std::uint64_t>> candidates(const BinaryBlockKernel& kernel,
                                                                const Variant& variant) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> list;
    const std::uint64_t markers = tables.snp_matrix.size();
    for (std::uint64_t i = 0; i < markers; ++i) {
        if (variant.call == Variant::Call::Marker) {
            // A single marker is entered as the pair (i, i), so one loop in the caller serves both
            // kinds of call; the second index is then ignored.
            if (kernel.coversMarker(i)) list.push_back({i, i});
            continue;
        }
        for (std::uint64_t j = 0; j < markers; ++j) {
            if (kernel.coversPair(i, j)) list.push_back({i, j});
        }
    }
    return list;
}

// Runs every variant on the data and counts the lanes compared; fails on the first mismatch.
std::size_t expectKernelMatches(const KernelData& data) {
    // One block serves all variants, since they change the settings and not the traits.
    const BinaryTraitBlock block = makeBlock(data);
    std::vector<BinaryBlockKernel> kernels;
    // The kernels are built once, before any variant is configured, and get no settings as an
    // argument. The comparison therefore also demands that a kernel follows the settings in force
    // when it is called.
    for (const InstructionSet set : supportedInstructionSets()) kernels.emplace_back(tables, set);
    std::size_t compared = 0;
    std::vector<double> out(data.lanes.size());
    for (const Variant& variant : variants()) {
        // Starts from the defaults each time, because `configure` sets only some fields.
        settings = RunSettings{};
        variant.configure(settings);
        // The list is taken from the first kernel and used for all, so every instruction set must
        // be able to compute what the first one covers.
        for (const auto& [i, j] : candidates(kernels.front(), variant)) {
            // The statistic does not depend on the instruction set, so it is computed once per
            // candidate and compared with each kernel.
            std::vector<double> expected(data.lanes.size());
            for (std::size_t lane = 0; lane < data.lanes.size(); ++lane) {
                expected[lane] = statisticOf(variant, data.lanes[lane], i, j);
            }
            for (const BinaryBlockKernel& kernel : kernels) {
                // Clears the values of the kernel before, which would otherwise be the right ones
                // and would hide a lane that the present kernel leaves unwritten.
                std::fill(out.begin(), out.end(), -1.0);
                kernelValues(kernel, variant, block, i, j, out.data());
                for (std::size_t lane = 0; lane < data.lanes.size(); ++lane) {
                    if (sameBits(out[lane], expected[lane])) continue;
                    // ADD_FAILURE records the mismatch without leaving the function; the ASSERT
                    // macros return without a value and so cannot be used where a count is
                    // returned.
                    ADD_FAILURE() << data.description << ": " << variant.name << ", "
                                  << instructionSetName(kernel.instructionSet()) << ", markers "
                                  << i << " and " << j << ", lane " << lane << ": kernel "
                                  << out[lane] << ", statistic " << expected[lane];
                    // Stops at the first mismatch, as one wrong cell count could otherwise produce
                    // thousands of messages. Callers notice it through HasFailure(), not through
                    // the count.
                    return compared;
                }
                // Counts lanes per kernel: a candidate of 64 lanes checked on three instruction
                // sets adds 192.
                compared += data.lanes.size();
            }
        }
    }
    return compared;
}

// `settings` and `tables` are globals that the kernel's tests fill freely, so both are reset
// before a test and again after it, which keeps the data from reaching other tests in the same
// program.
class BinaryBlockKernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = RunSettings{};
        tables = InputTables{};
    }
    void TearDown() override {
        settings = RunSettings{};
        tables = InputTables{};
    }
};

// Runs all variants on 26 data sets, two for each of the thirteen shapes.
TEST_F(BinaryBlockKernelTest, EveryLaneIsTheStatisticOfItsTraitVector) {
    struct Shape {
        std::size_t subjects;
        std::size_t lanes;
        double missing;
        double affectedShare;
        bool foreignLanes;
    };
    // Subject counts around word and lane-group edges; dense and sparse missing genotypes;
    // one status only; lanes whose totals are not those of the tables, and (the last) whose
    // affected counts in one cell lie further apart than the fits' starts keep at hand.
    const std::vector<Shape> shapes = {
        {1, 1, 0.0, 0.5, false},      {7, 3, 0.2, 0.5, false},    {63, 64, 0.0, 0.4, false},
        {64, 9, 0.01, 0.3, false},    {65, 17, 0.05, 0.5, false}, {130, 64, 0.01, 0.2, false},
        {200, 33, 0.3, 0.6, true},    {257, 8, 0.0, 1.0, false},  {300, 5, 0.1, 0.0, false},
        {513, 64, 0.02, 0.45, false}, {1000, 40, 0.5, 0.5, true}, {150, 64, 1.0, 0.5, false},
        {1500, 12, 0.0, 0.05, true},
    };
    // A fixed seed makes a failure repeatable. The one generator runs on through all shapes, so
    // the two repeats differ, and changing a shape also changes the data of those after it.
    std::mt19937_64 rng(20240611);
    std::size_t compared = 0;
    for (const Shape& shape : shapes) {
        for (int repeat = 0; repeat < 2; ++repeat) {
            compared +=
                expectKernelMatches(makeData(rng, shape.subjects, shape.lanes, shape.missing,
                                             shape.affectedShare, shape.foreignLanes));
            // Ends the test once a data set has failed, since the later ones would mostly repeat
            // the same message.
            if (HasFailure()) return;
        }
    }
    // Guards against a run that passes because the kernels cover next to nothing. The shapes hold
    // 384 lanes together, 768 over both repeats, so 131 combinations of candidate, variant and
    // instruction set on each data set already give 100608.
    EXPECT_GT(compared, 100000u);
}

// The counted cells themselves, lane by lane, against the statistic's own counting pass.
TEST_F(BinaryBlockKernelTest, LaneCellsAreTheStatisticsCellCounts) {
    std::mt19937_64 rng(7);
    // 201 subjects fill three 64-bit words and nine bits of a fourth, and the foreign lanes check
    // counts whose sums differ from the totals of `tables`.
    const KernelData data = makeData(rng, 201, 64, 0.03, 0.4, true);
    const BinaryTraitBlock block = makeBlock(data);
    for (const InstructionSet set : supportedInstructionSets()) {
        const PackedGenotypes genotypes(tables);
        const BinaryCountingSource source{&genotypes, set, newBinaryKernelStamp()};
        for (std::uint64_t i = 0; i < tables.snp_matrix.size(); ++i) {
            for (std::uint64_t j = 0; j < tables.snp_matrix.size(); ++j) {
                // Goes over ordered pairs, a marker with itself included, but leaves out those
                // with a marker that the packed genotypes do not cover.
                if (!genotypes.covers(i) || !genotypes.covers(j)) continue;
                BinaryLaneCells cells;
                // One call counts the cells of all lanes; the loop below only picks them out lane
                // by lane.
                countPairLanes(source, block, i, j, tables.affected_amount,
                               tables.unaffected_amount, cells);
                for (std::size_t lane = 0; lane < data.lanes.size(); ++lane) {
                    const BinaryCellCounts expected = countBinaryCells(
                        data.lanes[lane], tables.snp_matrix[i], tables.snp_matrix[j],
                        tables.dimension_vect[i], tables.dimension_vect[j], tables.affected_amount,
                        tables.unaffected_amount);
                    const BinaryCellCounts counted = cells.laneCounts(lane);
                    // The shape is compared before the cells, because the flat cell index below
                    // means the same pair of codes on both sides only when rows and columns agree.
                    ASSERT_EQ(counted.rows, expected.rows);
                    ASSERT_EQ(counted.cols, expected.cols);
                    ASSERT_EQ(counted.affected_amount, expected.affected_amount);
                    ASSERT_EQ(counted.unaffected_amount, expected.unaffected_amount);
                    for (std::size_t cell = 0; cell < expected.cellCount(); ++cell) {
                        ASSERT_EQ(counted.affected_subjects[cell], expected.affected_subjects[cell])
                            << instructionSetName(set) << " pair " << i << "," << j << " lane "
                            << lane << " cell " << cell;
                        ASSERT_EQ(counted.unaffected_subjects[cell],
                                  expected.unaffected_subjects[cell]);
                    }
                }
            }
        }
    }
}

// Nearly full words over more subject words than the vector code sums per byte (31) and than
// the counter buffers at once (64): byte sums near their limit, several runs and buffers.
TEST_F(BinaryBlockKernelTest, LongRunsOfFullWordsAreCountedExactly) {
    // 4485 subjects: 70 full words and a last word of five.
    const std::size_t subjects = 64 * 70 + 5;
    std::mt19937_64 rng(5);
    // Both markers get the same codes, 0 and 1, so under the count of 3 the last category stays
    // empty and its cells must come out as zero.
    for (const std::uint16_t dimension : {2, 3}) {
        GenotypeColumn column(subjects, 0);
        // Code 1 falls on 47 subjects, at most one to a word as 97 exceeds 64, which leaves 63 or
        // 64 subjects of code 0 in each full word.
        for (std::size_t s = 0; s < subjects; s += 97) column[s] = 1;
        // The missing genotype is the last bit in use of the partial word. Code 0 at both markers
        // is left with 4485 - 47 - 1 = 4437 subjects, all of them affected in lane 0.
        column[subjects - 1] = kMissingGenotype;
        tables.snp_matrix.push_back(column);
        tables.dimension_vect.push_back(dimension);
    }
    // Lane 0 stays wholly affected and so gives the largest possible counts.
    std::vector<Trait> lanes(16, Trait(subjects, 1));
    for (std::size_t lane = 1; lane < lanes.size(); ++lane) {
        // The draws may hit a subject twice, so a lane has at most 20 unaffected subjects, not
        // exactly 20.
        for (int k = 0; k < 20; ++k) lanes[lane][rng() % subjects] = 0;
    }
    // The total is that of lane 0; the other lanes have fewer affected subjects than it says.
    tables.affected_amount = subjects;
    BinaryTraitBlock block(subjects, lanes.size());
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) block.setLane(lane, lanes[lane]);
    const PackedGenotypes genotypes(tables);
    for (const InstructionSet set : supportedInstructionSets()) {
        const BinaryCountingSource source{&genotypes, set, newBinaryKernelStamp()};
        BinaryLaneCells cells;
        countPairLanes(source, block, 0, 1, tables.affected_amount, tables.unaffected_amount,
                       cells);
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
            const BinaryCellCounts expected =
                countBinaryCells(lanes[lane], tables.snp_matrix[0], tables.snp_matrix[1], 2, 3,
                                 tables.affected_amount, tables.unaffected_amount);
            const BinaryCellCounts counted = cells.laneCounts(lane);
            for (std::size_t cell = 0; cell < expected.cellCount(); ++cell) {
                ASSERT_EQ(counted.affected_subjects[cell], expected.affected_subjects[cell])
                    << instructionSetName(set) << " lane " << lane << " cell " << cell;
            }
        }
    }
}

// A counter that overwrites its rows gives the counts of one that adds to cleared rows,
// whatever the rows held before, over one chunk of words or several, and zeros for no word.
TEST_F(BinaryBlockKernelTest, OverwritingCounterReplacesWhatItsRowsHeld) {
    // The rows of two kinds lie kMaxLanes entries apart whatever the number of lanes in the block,
    // so the count of kind k in a lane is at k * kStride + lane.
    constexpr std::size_t kStride = BinaryTraitBlock::kMaxLanes;
    constexpr std::size_t kKinds = 3;
    std::mt19937_64 rng(31);
    // No word at all, a part of one buffer, and more than two buffers: 130 words are 64 + 64 + 2.
    for (const std::size_t words : {std::size_t{0}, std::size_t{5}, std::size_t{130}}) {
        // With no words the block still gets one subject, although none of its words is then
        // handed to the counters.
        const std::size_t subjects = std::max<std::size_t>(1, words * 64);
        for (const std::size_t lanes : {std::size_t{3}, std::size_t{36}, std::size_t{64}}) {
            BinaryTraitBlock block(subjects, lanes);
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                Trait trait(subjects);
                for (std::uint16_t& status : trait) status = rng() % 2;
                block.setLane(lane, trait);
            }
            // Laid out word by word: the mask of kind k for word w is at w * kKinds + k, so the
            // masks of one word can be copied as a single run.
            std::vector<std::uint64_t> masks(words * kKinds);
            for (std::uint64_t& mask : masks) mask = rng();
            for (const InstructionSet set : supportedInstructionSets()) {
                std::vector<std::uint64_t> added(kKinds * kStride, 0);
                // Filled with all ones, so an entry the counter fails to replace, or adds to,
                // differs from the count in the cleared rows. With no words, this is what shows
                // that zeros were really written.
                std::vector<std::uint64_t> overwritten(kKinds * kStride, ~std::uint64_t{0});
                LaneMaskCounter adding(set, block, kKinds, added.data(), nullptr);
                LaneMaskCounter overwriting(set, block, kKinds, overwritten.data(), nullptr,
                                            LaneCountRows::Overwritten);
                for (std::size_t w = 0; w < words; ++w) {
                    // add() names the word and returns the place where its kKinds masks are to be
                    // written; the counter reads them from there.
                    std::copy(masks.begin() + w * kKinds, masks.begin() + (w + 1) * kKinds,
                              adding.add(static_cast<std::uint32_t>(w)));
                    std::copy(masks.begin() + w * kKinds, masks.begin() + (w + 1) * kKinds,
                              overwriting.add(static_cast<std::uint32_t>(w)));
                }
                // The counters buffer words, so the rows hold the complete counts only after
                // finish() and are compared only then.
                adding.finish();
                overwriting.finish();
                for (std::size_t k = 0; k < kKinds; ++k) {
                    // Runs to the block's lane stride and not to `lanes`, so entries between the
                    // last lane and the stride have to agree as well.
                    for (std::size_t lane = 0; lane < block.laneStride(); ++lane) {
                        ASSERT_EQ(overwritten[k * kStride + lane], added[k * kStride + lane])
                            << instructionSetName(set) << ", " << words << " words, " << lanes
                            << " lanes, kind " << k << " lane " << lane;
                    }
                }
            }
        }
    }
}

// Missing genotypes sparse in most words (a subject or two, added one by one, more of them than
// one buffer holds) and dense in others (counted as whole words), at either marker or both of a
// pair, or rare enough for the markers' lists of missing subjects (a marker of the pair perhaps
// without any): the counted cells, from the words and from the lists, and every variant's values
// on every instruction-set version.
TEST_F(BinaryBlockKernelTest, SparseAndDenseMissingWordsAreCountedExactly) {
    struct Case {
        std::size_t subjects;
        std::size_t lanes;
        std::size_t denseEvery;  // every so many words half the genotypes are missing
        unsigned sparseOneIn;    // in the other words, one genotype in so many is missing
        std::size_t complete;    // this marker misses no genotype (3: every marker may)
    };
    // In the first case words 4, 9, 14 and so on are dense, and the others miss two or three
    // genotypes of 64 on average. Cases with `denseEvery` 0 have sparse words only, from one
    // missing genotype in 25 down to one in 150.
    const std::vector<Case> cases = {{64 * 150 + 9, 24, 5, 25, 3}, {64 * 20 + 63, 64, 3, 25, 3},
                                     {64 * 9, 7, 0, 25, 3},        {64 * 90 + 33, 36, 0, 120, 3},
                                     {64 * 40, 64, 0, 70, 1},      {64 * 40 + 5, 64, 0, 90, 0},
                                     {64 * 12, 9, 0, 100, 2},      {64 * 30 + 1, 40, 0, 150, 0}};
    std::mt19937_64 rng(31);
    for (const Case& c : cases) {
        // Drawn without missing genotypes, so that those of the first three markers come solely
        // from the pattern laid over them below.
        KernelData data = makeData(rng, c.subjects, c.lanes, 0.0, 0.4, false);
        std::vector<GenotypeColumn> columns;
        for (const auto& view : tables.snp_matrix) {
            GenotypeColumn column(view.begin(), view.end());
            for (std::size_t w = 0; w * 64 < c.subjects; ++w) {
                // The number of finished columns is the index of the one being made, so this
                // spares the marker `complete`. A value of 3 spares the fourth marker, which lies
                // outside the three that the pair loops below count.
                if (columns.size() == c.complete) break;
                // The last word of each group of `denseEvery` is dense; testing for zero first
                // avoids a remainder by zero.
                const bool dense = c.denseEvery > 0 && w % c.denseEvery == c.denseEvery - 1;
                for (std::size_t s = w * 64; s < std::min(c.subjects, w * 64 + 64); ++s) {
                    if (dense ? rng() % 2 == 0 : rng() % c.sparseOneIn == 0) {
                        column[s] = kMissingGenotype;
                    }
                }
            }
            columns.push_back(column);
        }
        // Replaced before the block, the packed genotypes and the lists are made, as these must
        // describe the new columns. The category counts stay as first drawn, so one may now exceed
        // the largest code left.
        tables.snp_matrix = columns;
        const BinaryTraitBlock block = makeBlock(data);
        const PackedGenotypes genotypes(tables);
        const MissingSubjectLists lists(genotypes);
        // Lists are expected only where less than one genotype in a word of 64 is missing on
        // average: the cases of one in 70 to one in 150 qualify, those of one in 25 do not. The
        // spared marker counts as listed too, with nothing in its list.
        const bool listed = c.denseEvery == 0 && c.sparseOneIn > 64;
        for (std::uint64_t i = 0; i < 3; ++i) ASSERT_EQ(lists.listed(i), listed) << i;
        for (const InstructionSet set : supportedInstructionSets()) {
            const BinaryCountingSource source{&genotypes, set, newBinaryKernelStamp()};
            for (std::uint64_t i = 0; i < 3; ++i) {
                for (std::uint64_t j = 0; j < 3; ++j) {
                    // Counts each pair twice, from the words alone (null) and with the lists,
                    // against the same expected cells. The cast gives both entries one type, which
                    // the braced list of a range-for needs.
                    for (const MissingSubjectLists* from :
                         {static_cast<const MissingSubjectLists*>(nullptr), &lists}) {
                        BinaryLaneCells cells;
                        countPairLanes(source, block, i, j, tables.affected_amount,
                                       tables.unaffected_amount, cells, from);
                        for (std::size_t lane = 0; lane < c.lanes; ++lane) {
                            const BinaryCellCounts expected = countBinaryCells(
                                data.lanes[lane], tables.snp_matrix[i], tables.snp_matrix[j],
                                tables.dimension_vect[i], tables.dimension_vect[j],
                                tables.affected_amount, tables.unaffected_amount);
                            const BinaryCellCounts counted = cells.laneCounts(lane);
                            ASSERT_EQ(counted.affected_amount, expected.affected_amount);
                            ASSERT_EQ(counted.unaffected_amount, expected.unaffected_amount);
                            for (std::size_t cell = 0; cell < expected.cellCount(); ++cell) {
                                ASSERT_EQ(counted.affected_subjects[cell],
                                          expected.affected_subjects[cell])
                                    << instructionSetName(set) << " pair " << i << "," << j
                                    << " lane " << lane << " cell " << cell
                                    << (from ? " listed" : "");
                                ASSERT_EQ(counted.unaffected_subjects[cell],
                                          expected.unaffected_subjects[cell]);
                            }
                        }
                    }
                }
            }
        }
        // Goes on to all markers and variants on the same `tables`; its count is not needed, since
        // a mismatch is recorded as a failure of the test.
        expectKernelMatches(data);
        if (HasFailure()) return;
    }
}

TEST_F(BinaryBlockKernelTest, MarkersWithOtherCodesAreLeftToTheStatistic) {
    std::mt19937_64 rng(3);
    // Called for the columns it leaves in `tables`; the returned lanes play no part here.
    makeData(rng, 50, 1, 0.1, 0.5, false);
    const BinaryBlockKernel kernel(tables);
    // The four-code marker is counted from its wide cells; codes at or above the category count
    // are left to the statistic.
    const std::vector<bool> covered = {true, true, true, true, true, true, true, true, false};
    // The expected flags follow the order of the shapes in makeData(), so a change there must be
    // made here too.
    for (std::uint64_t i = 0; i < covered.size(); ++i) {
        EXPECT_EQ(kernel.coversMarker(i), covered[i]) << "marker " << i;
        // Marker 0 is covered itself, so whether the pair is covered hangs on marker i alone, in
        // either position.
        EXPECT_EQ(kernel.coversPair(0, i), covered[i]) << "marker " << i;
        EXPECT_EQ(kernel.coversPair(i, 0), covered[i]) << "marker " << i;
    }
}

// A marker of forty codes is counted from its wide cells on its own, while its pair with
// itself holds more cells than a wide pair may have and is left to the statistic.
TEST_F(BinaryBlockKernelTest, AMarkerOfManyCodesIsCountedOnItsOwn) {
    std::mt19937_64 rng(5);
    const KernelData data = makeData(rng, 400, 9, 0.05, 0.4, true);
    // Must have the subject count passed to makeData(), as it joins the same tables and is read
    // with the same lanes.
    GenotypeColumn column(400);
    for (GenotypeCode& code : column) code = static_cast<GenotypeCode>(rng() % 40);
    column[7] = kMissingGenotype;
    tables.snp_matrix.push_back(column);
    // A category count of 40 makes 40 * 40 = 1600 cells for the marker with itself, but at most 3
    // * 40 = 120 with marker 0, which is why the first pair is refused and the second accepted
    // below.
    tables.dimension_vect.push_back(40);
    const std::uint64_t wide = tables.snp_matrix.size() - 1;
    const BinaryTraitBlock block = makeBlock(data);
    for (const GenerationOption generation :
         {GenerationOption::OneCellApproach, GenerationOption::HloRanking}) {
        // Reset in each round, so that the second generation option does not start from the
        // settings of the first.
        settings = RunSettings{};
        hloMode(settings, generation, AnalysisOption::TwoTests);
        settings.minGroupSizeParam = 3;
        settings.pvalParam = 0.5;
        for (const InstructionSet set : supportedInstructionSets()) {
            const BinaryBlockKernel kernel(tables, set);
            ASSERT_TRUE(kernel.coversMarker(wide));
            ASSERT_FALSE(kernel.coversPair(wide, wide));
            ASSERT_TRUE(kernel.coversPair(0, wide));
            std::vector<double> out(data.lanes.size());
            kernel.marker(block, wide, out.data());
            for (std::size_t lane = 0; lane < data.lanes.size(); ++lane) {
                const double expected = BinaryTestStat::computeBinary1DTestStat(
                    data.lanes[lane], column, 40, tables.affected_amount, tables.unaffected_amount,
                    false);
                EXPECT_TRUE(sameBits(out[lane], expected))
                    << instructionSetName(set) << " lane " << lane << ": kernel " << out[lane]
                    << ", statistic " << expected;
            }
        }
    }
}

// The margins a thread keeps must follow a block whose lanes change, and markers sharing a
// place in that store must not overwrite each other's margins.
TEST_F(BinaryBlockKernelTest, KeptMarginsFollowChangesAndSharedPlaces) {
    settings.mainModeOption = MainModeOption::HloMode;
    settings.generationOption = GenerationOption::OneCellApproach;
    settings.analysisOption = AnalysisOption::TwoTests;
    settings.minGroupSizeParam = 2;
    std::mt19937_64 rng(11);
    // More markers than the store has places (2048): markers 5 and 2053 share a place.
    const std::size_t subjects = 40;
    for (std::size_t m = 0; m < 2060; ++m) {
        GenotypeColumn column(subjects);
        for (auto& code : column) code = rng() % 9 == 0 ? kMissingGenotype : rng() % 3;
        tables.snp_matrix.push_back(column);
        // Set to 3 even if a column of 40 subjects should lack one of the codes, which lets the
        // expected values below use 3 for every marker.
        tables.dimension_vect.push_back(3);
    }
    Trait trait(subjects);
    for (auto& status : trait) status = rng() % 2;
    tables.affected_amount = static_cast<std::uint64_t>(std::count(trait.begin(), trait.end(), 1));
    tables.unaffected_amount = subjects - tables.affected_amount;

    // Kernel and block are made once and used in all rounds, so margins kept from an earlier round
    // are still at hand when the lanes have changed.
    const BinaryBlockKernel kernel(tables);
    BinaryTraitBlock block(subjects, 4);
    const auto expectPairs = [&](const std::vector<Trait>& lanes) {
        // Markers 5 and 2053 meet in one call, in both orders; then 5 is needed again beside a
        // marker of another place, and last 2053 is paired with itself. Each step may find the
        // shared place holding the other marker's margins.
        for (const auto& [i, j] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                 {5, 2053}, {2053, 5}, {5, 6}, {2053, 2053}}) {
            double out[4];
            kernel.pair(block, i, j, out);
            for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
                const double expected = BinaryTestStat::computeBinary2DTestStat(
                    lanes[lane], tables.snp_matrix[i], tables.snp_matrix[j], 3, 3,
                    tables.affected_amount, tables.unaffected_amount, false);
                EXPECT_TRUE(sameBits(out[lane], expected)) << i << "," << j << " lane " << lane;
            }
        }
    };
    std::vector<Trait> lanes(4, trait);
    // From the second round on, the same block object gets new lanes, so margins recognised by the
    // block alone would be out of date. Shuffling keeps the number of affected subjects, so the
    // totals in `tables` stay right.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
            std::shuffle(lanes[lane].begin(), lanes[lane].end(), rng);
            block.setLane(lane, lanes[lane]);
        }
        expectPairs(lanes);
    }
}

TEST_F(BinaryBlockKernelTest, MismatchedBlocksLanesAndMarkersAreRefused) {
    // All genotypes are code 0 under a category count of 1, the smallest marker the kernel covers
    // here; it serves as the valid partner in the calls below.
    tables.snp_matrix.push_back(GenotypeColumn(10, 0));
    tables.dimension_vect.push_back(1);
    // A code at or above the category count: neither packed nor formed into wide cells.
    tables.snp_matrix.push_back(GenotypeColumn(10, 3));
    // With a count of 3 the codes may run from 0 to 2, so code 3 is just outside.
    tables.dimension_vect.push_back(3);
    const BinaryBlockKernel kernel(tables);
    // The two values just outside the permitted range of 1 to 64 lanes.
    EXPECT_THROW(BinaryTraitBlock(10, 0), ZovekError);
    EXPECT_THROW(BinaryTraitBlock(10, 65), ZovekError);
    BinaryTraitBlock block(10, 2);
    // In a block of two lanes the last index is 1, so 2 is the first one refused.
    EXPECT_THROW(block.setLane(2, Trait(10)), ZovekError);
    EXPECT_THROW(block.setLane(0, Trait(9)), ZovekError);
    // One subject more than the kernel's tables have; the lane count is the same, so only the
    // subjects can cause the refusal.
    BinaryTraitBlock other(11, 2);
    double out[2];
    EXPECT_THROW(kernel.marker(other, 0, out), ZovekError);
    EXPECT_THROW(kernel.marker(block, 1, out), ZovekError);
    EXPECT_THROW(kernel.pair(block, 0, 1, out), ZovekError);
    // Same block and output as the refused pair before, with marker 0 alone, which shows that the
    // refusal came from marker 1.
    EXPECT_NO_THROW(kernel.pair(block, 0, 0, out));
}

}  // namespace
}  // namespace zovek
