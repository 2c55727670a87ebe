// Cell summaries of every lane of a continuous trait block, in one version per instruction set,
// and the hand-over of each lane's summaries to the continuous statistic.
#include "stats/engine/continuous/ContinuousBlockKernel.hpp"

#include <algorithm>
#include <vector>

#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "stats/engine/continuous/ContinuousKernelFits.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCell.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCellAbove.hpp"
#include "stats/engine/continuous/ContinuousLanePasses.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/GroupObject.hpp"
#include "stats/engine/LaneKernelSupport.hpp"

namespace zovek {
namespace {

/// The two passes of the statistic's cell summaries, for all lanes at once.
struct ContinuousSummary {
    // Lists the subject rows of each cell once, then walks them twice: the first pass gives the
    // sums, from which the means are formed, and the second takes the squares about those means.
    template <class Lanes>
    ZOVEK_ALWAYS_INLINE static void run(const LaneRows& rows, const CellBits& bits,
                                        std::uint32_t* buffer, lanes::ContinuousLaneCells& out) {
        const std::size_t stride = rows.stride();
        out.cells = lanes::listCellRows<Lanes>(bits, rows, 1, buffer);
        // Only the part these cells occupy is cleared. Entries past it may still hold an earlier
        // evaluation's values and must not be read.
        const std::size_t used = bits.count * stride;
        // A single lane leaves the padding lanes of its summaries alone: they stay 0.
        std::fill(out.sum, out.sum + used, 0.0);
        std::fill(out.average, out.average + used, 0.0);
        std::fill(out.varnum, out.varnum + used, 0.0);
        const lanes::SumPass<Lanes> sums{rows, stride, 1, out.sum};
        const lanes::VarnumPass<Lanes> squares{rows, stride, out.average, out.varnum};
        // Has to run after a cell's sums are complete and before its second pass, which reads
        // out.average. It handles lanes band to end of one cell: with stride 8, cell 2 and the
        // range 0 to 8 it fills entries 16 to 23.
        const auto means = [&](std::size_t c, std::size_t band, std::size_t end) {
            // The cell size is shared by all lanes, because the genotypes alone decide which
            // subjects a cell holds; the lanes differ only in trait values.
            const std::uint32_t n = out.cells.n[c];
            for (std::size_t k = c * stride + band; k < c * stride + end; ++k) {
                // An empty cell gets mean 0 instead of the NaN that 0 / 0 would give.
                out.average[k] = n != 0 ? out.sum[k] / static_cast<double>(n) : 0.0;
            }
        };
        lanes::walkTwoPasses<Lanes>(out.cells, stride, sums, means, squares, 1);
    }
};

/// Per-thread working memory of the kernel, grown once to the largest tables seen, so that an
/// evaluation allocates nothing.
struct KernelScratch {
    std::vector<std::uint32_t> rows;
    lanes::ContinuousLaneCells summaries;
    std::vector<GroupObject> laneTables;  ///< wide cells: every lane's table, lane after lane
};
// One instance per thread, so concurrent evaluations on a shared kernel do not touch each other's
// buffers. A later evaluation on the same thread overwrites what the reference shows.
KernelScratch& kernelScratch() {
    thread_local KernelScratch scratch;
    return scratch;
}

/// Cell c of `lane` as the statistic summarises it.
GroupObject laneCell(const lanes::ContinuousLaneCells& summaries, std::size_t c,
                     std::size_t stride, std::size_t lane) {
    // Lanes of one cell lie side by side: with stride 8, cell 2 of lane 3 is entry 19.
    const std::size_t k = c * stride + lane;
    return GroupObject{summaries.cells.n[c], summaries.sum[k], summaries.average[k],
                       summaries.varnum[k]};
}

/// The cell summaries of `bits` on every lane of `block`, in this thread's scratch.
const lanes::ContinuousLaneCells& summarise(InstructionSet set, std::size_t subjects,
                                            const ContinuousTraitBlock& block, const CellBits& bits,
                                            KernelScratch& scratch) {
    // The genotype bits number the subjects whose trait rows are read, so both sides must agree on
    // the subject count before any row is listed.
    if (block.subjects() != subjects) {
        throw ZovekError("ERROR! The trait block and the genotype columns differ in subjects");
    }
    // Resizing to a size already reached keeps the storage, so repeated evaluations of one data
    // set reuse the buffer.
    scratch.rows.resize(subjects + lanes::kCellListSlack);
    std::uint32_t* buffer = scratch.rows.data();
    lanes::runVersion<ContinuousSummary>(set, block.rows(), bits, buffer, scratch.summaries);
    // The result refers to the scratch itself and lasts until the next call with the same scratch;
    // a caller that works in groups must copy its cells out before the next group.
    return scratch.summaries;
}

// The settings are read at every evaluation, not when the kernel is built, so they must not change
// while a scan is running.
bool oneCellRun() {
    return settings.mainModeOption == MainModeOption::HloMode &&
           settings.generationOption == GenerationOption::OneCellApproach;
}

ContinuousOneCellOptions oneCellOptionsOfRun() {
    return ContinuousOneCellOptions{static_cast<double>(settings.minGroupSizeParam),
                                    settings.pvalParam, settings.unequalVarParam,
                                    settings.analysisOption};
}

// The traditional tests and the adjusted statistic for all lanes together; false for the
// statistics that have no such form.
template <class Evaluation>
bool fittedStatisticOfLanes(InstructionSet set, const ContinuousLaneSummaries& lanes,
                            const Evaluation& evaluation, double* out) {
    // The adjusted case comes first because it applies in every main mode, HloMode included.
    if (evaluation.adjusted) {
        // Every adjust option other than CoDominant is handled as the additive coding.
        const ContinuousAdjustOptions options{
            settings.adjustOption == AdjustOption::CoDominant ? MainEffectsCoding::CoDominant
                                                              : MainEffectsCoding::Additive,
            evaluation.adjustFirst, evaluation.adjustSecond,
            static_cast<double>(settings.minGroupSizeParam), settings.pvalParam};
        continuousAdjustedPairOfLanes(set, lanes, evaluation.dim1, evaluation.dim2, options, out);
        return true;
    }
    // An unadjusted statistic in HloMode has no form here; the caller then evaluates it lane by
    // lane.
    if (settings.mainModeOption == MainModeOption::HloMode) return false;
    const ContinuousTraditionalOptions options{settings.hypothesisOption,
                                               settings.testTypeOption == TestTypeOption::FTest};
    if (evaluation.pair) {
        continuousTraditionalPairOfLanes(set, lanes, evaluation.dim1, evaluation.dim2, options,
                                         out);
    } else {
        continuousTraditionalMarkerOfLanes(set, lanes, evaluation.dim1, options, out);
    }
    return true;
}

}  // namespace

// Members are built in the order the class declares them, so genotypes_ has to be declared before
// pairTables_ and wide_, which receive it as an argument.
ContinuousBlockKernel::ContinuousBlockKernel(const InputTables& tables, InstructionSet set)
    : tables_(tables),
      genotypes_(tables),
      pairTables_(tables, genotypes_),
      wide_(tables, genotypes_),
      set_(set) {}

// Summarises all lanes at once and then takes the first route that applies: the one-cell form, the
// fitted tests, or the scalar statistic per lane. bits.count must not exceed kMaxBlockCells, the
// size of the local table below.
template <class Statistic>
void ContinuousBlockKernel::evaluate(const ContinuousTraitBlock& block, const CellBits& bits,
                                     const Evaluation& evaluation, Statistic statistic,
                                     double* out) const {
    const lanes::ContinuousLaneCells& summaries =
        summarise(set_, genotypes_.subjects(), block, bits, kernelScratch());

    const std::size_t stride = block.rows().stride();
    // Under the one-cell approach the labelling and contrast of all lanes run together.
    const ContinuousLaneSummaries lanes{bits.count,         block.lanes(),     stride,
                                        summaries.cells.n,  summaries.sum,     summaries.average,
                                        summaries.varnum};
    // When continuousOneCellLanesExact turns the summaries down, control goes on; the fitted tests
    // decline in HloMode as well, so such a pair ends in the lane loop.
    if (!evaluation.adjusted && oneCellRun() && continuousOneCellLanesExact(lanes)) {
        continuousOneCellStatisticOfLanes(set_, lanes, oneCellOptionsOfRun(), out);
        return;
    }
    // An adjusted evaluation always returns here, so the loop below only sees unadjusted
    // statistics in HloMode.
    if (fittedStatisticOfLanes(set_, lanes, evaluation, out)) return;
    // One table serves all lanes in turn. Its first bits.count entries are rewritten for each
    // lane, and those beyond keep their default state.
    GroupObject student_matrix[kMaxBlockCells];
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        for (std::size_t c = 0; c < bits.count; ++c) {
            student_matrix[c] = laneCell(summaries, c, stride, lane);
        }
        out[lane] = statistic(student_matrix);
    }
}

// The summaries hold one group of cells at a time, but the statistic needs a lane's whole table.
// Each group's cells are therefore spread into per-lane tables first, and the statistic runs once
// all groups are done.
template <class Statistic>
void ContinuousBlockKernel::evaluateWide(const ContinuousTraitBlock& block, const WideCells& wide,
                                         Statistic statistic, double* out) const {
    KernelScratch& scratch = kernelScratch();
    const std::size_t stride = block.rows().stride();
    const std::size_t count = wide.cellCount();
    // Empty cells keep the statistic's summary of no subjects.
    std::vector<GroupObject>& tablesOfLanes = scratch.laneTables;
    // The scratch still holds the tables of the previous evaluation, so every entry is reset.
    // Without that, a cell empty in this pair would show old subjects.
    tablesOfLanes.assign(block.lanes() * count, GroupObject{});
    forCellGroups(wide, kMaxBlockCells, [&](std::size_t first, const CellBits& bits) {
        const lanes::ContinuousLaneCells& summaries =
            summarise(set_, genotypes_.subjects(), block, bits, scratch);
        for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
            for (std::size_t c = 0; c < bits.count; ++c) {
                // first + c numbers the cell across all groups and cellId turns it into its table
                // position. With 20 cells per table, position 7 of lane 2 is entry 47.
                tablesOfLanes[lane * count + wide.cellId(first + c)] =
                    laneCell(summaries, c, stride, lane);
            }
        }
    });
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = statistic(tablesOfLanes.data() + lane * count);
    }
}

// Chooses between the bitset cells kept in genotypes_ and cells formed on the spot. One marker
// outside genotypes_ is enough to send a whole pair down the wide route.
template <class Statistic>
void ContinuousBlockKernel::dispatch(const ContinuousTraitBlock& block, std::uint64_t i,
                                     std::uint64_t j, const Evaluation& evaluation,
                                     Statistic statistic, double* out) const {
    if (genotypes_.covers(i) && genotypes_.covers(j)) {
        evaluate(block,
                 evaluation.pair ? genotypes_.pairCells(i, j) : genotypes_.markerCells(i),
                 evaluation, statistic, out);
        return;
    }
    // The wide cells belong to the thread and are formed anew for each call, so they describe only
    // the marker or pair at hand.
    WideCells& wide = wideCellsOfThisThread();
    if (evaluation.pair) {
        wide.formPair(tables_, i, j);
    } else {
        wide.formMarker(tables_, i);
    }
    evaluateWide(block, wide, statistic, out);
}

void ContinuousBlockKernel::marker(const ContinuousTraitBlock& block, std::uint64_t i,
                                   double* out) const {
    if (!coversMarker(i)) throw ZovekError("ERROR! The continuous kernel does not cover marker");
    const std::uint16_t dim1 = genotypes_.dim(i);
    const auto statistic = [dim1](const GroupObject* cells) {
        return ContinuousTestStat::computeContinuous1DFromCells(cells, dim1, false);
    };
    // The marker is passed as both i and j, so the coverage test in dispatch comes down to this
    // one marker. The second dimension 0 is a filler, as the marker branch of the fitted tests
    // takes dim1 only.
    dispatch(block, i, i, Evaluation{false, false, dim1, 0, false, false}, statistic, out);
}

void ContinuousBlockKernel::pair(const ContinuousTraitBlock& block, std::uint64_t i,
                                 std::uint64_t j, double* out) const {
    if (!coversPair(i, j)) throw ZovekError("ERROR! The continuous kernel does not cover pair");
    const std::uint16_t dim1 = genotypes_.dim(i);
    const std::uint16_t dim2 = genotypes_.dim(j);
    // This is reached for wide tables, and for covered pairs in HloMode that the one-cell form
    // does not take. Otherwise the fitted tests answer for all lanes without calling it.
    const auto statistic = [dim1, dim2](const GroupObject* cells) {
        return ContinuousTestStat::computeContinuous2DFromCells(cells, dim1, dim2, false);
    };
    dispatch(block, i, j, Evaluation{true, false, dim1, dim2, false, false}, statistic, out);
}

void ContinuousBlockKernel::pairAbove(const ContinuousTraitBlock& block, std::uint64_t i,
                                      std::uint64_t j, const double* floor, double* out) const {
    // The conditions run from left to right, so the pair's table is only asked for once coverage,
    // settings and subject counts all fit. If one fails, or continuousOneCellAbove returns false,
    // pair() computes every lane in full and floor plays no part.
    if (genotypes_.covers(i) && genotypes_.covers(j) && oneCellRun() &&
        !settings.unequalVarParam && block.subjects() == genotypes_.subjects() &&
        continuousOneCellAbove(set_, block, pairTables_.table(genotypes_, set_, block, i, j),
                               oneCellOptionsOfRun(), floor, out)) {
        return;
    }
    pair(block, i, j, out);
}

void ContinuousBlockKernel::adjustedPair(const ContinuousTraitBlock& block, std::uint64_t i,
                                         std::uint64_t j, bool adjustFirst, bool adjustSecond,
                                         double* out) const {
    if (!coversPair(i, j)) throw ZovekError("ERROR! The continuous kernel does not cover pair");
    const std::uint16_t dim1 = genotypes_.dim(i);
    const std::uint16_t dim2 = genotypes_.dim(j);
    // Used for wide tables only: when both markers are covered, evaluate() hands adjusted pairs to
    // continuousAdjustedPairOfLanes. A change to the adjusted statistic therefore has to be made
    // on both paths to keep them in agreement.
    const auto statistic = [=](const GroupObject* cells) {
        return ContinuousTestStat::computeContinuous2DAdjustFromCells(
            cells, dim1, dim2, adjustFirst, adjustSecond, false);
    };
    dispatch(block, i, j, Evaluation{true, true, dim1, dim2, adjustFirst, adjustSecond}, statistic,
             out);
}

}  // namespace zovek
