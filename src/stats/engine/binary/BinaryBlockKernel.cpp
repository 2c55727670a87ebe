// Lane statistics of the binary kernel: the counted cells of every lane go to the statistic's
// "from cells" entry points, except under the one-cell approach, whose labelling and contrast
// run for all lanes together.
#include "stats/engine/binary/BinaryBlockKernel.hpp"

#include <string>

#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/engine/binary/BinaryKernelOneCell.hpp"
#include "stats/engine/binary/BinaryKernelTableLanes.hpp"
#include "stats/engine/binary/BinaryWideCounts.hpp"

namespace zovek {

// Computes one statistic per trait lane for a marker or pair. The three public evaluations funnel
// into evaluate, which checks the input and either counts the packed genotypes or hands over to
// evaluateWide. Packed counts go first to an evaluation of all lanes together, and laneStatistic
// then fills the lanes it left over; wide counts go through laneStatistic lane by lane. The
// missing lists and the wide-marker check are built from genotypes_, so that member must stay
// declared before them, and the input tables must outlive the kernel.
BinaryBlockKernel::BinaryBlockKernel(const InputTables& tables, InstructionSet set)
    : tables_(tables),
      genotypes_(tables),
      missing_(genotypes_),
      wide_(tables, genotypes_),
      set_(set),
      stamp_(newBinaryKernelStamp()),
      affected_amount_(tables.affected_amount),
      unaffected_amount_(tables.unaffected_amount) {
    // Checked once here, so the evaluations use set_ without asking again. The members are
    // initialised before this body, so the genotypes are already packed when it throws.
    if (!processorRuns(set)) {
        throw ZovekError(std::string("ERROR! The ") + instructionSetName(set) +
                         " version of the binary kernel cannot run on this processor");
    }
}

// Passing i twice lets the test of both markers in evaluate serve a single marker too.
void BinaryBlockKernel::marker(const BinaryTraitBlock& block, std::uint64_t i, double* out) const {
    evaluate(block, Statistic::Marker, i, i, false, false, out);
}

void BinaryBlockKernel::pair(const BinaryTraitBlock& block, std::uint64_t i, std::uint64_t j,
                             double* out) const {
    evaluate(block, Statistic::Pair, i, j, false, false, out);
}

void BinaryBlockKernel::adjustedPair(const BinaryTraitBlock& block, std::uint64_t i,
                                     std::uint64_t j, bool adjustFirst, bool adjustSecond,
                                     double* out) const {
    evaluate(block, Statistic::AdjustedPair, i, j, adjustFirst, adjustSecond, out);
}

void BinaryBlockKernel::evaluate(const BinaryTraitBlock& block, Statistic statistic,
                                 std::uint64_t i, std::uint64_t j, bool adjustFirst,
                                 bool adjustSecond, double* out) const {
    if (block.subjects() != genotypes_.subjects()) {
        throw ZovekError("ERROR! A block of " + std::to_string(block.subjects()) +
                         " subjects does not match genotypes of " +
                         std::to_string(genotypes_.subjects()) + " subjects");
    }
    // A pair needs its own test because two covered markers can still form too large a table: 40 ×
    // 30 categories make 1200 cells, above the 1024 that wide cells allow.
    if (statistic == Statistic::Marker ? !coversMarker(i) : !coversPair(i, j)) {
        throw ZovekError("ERROR! The binary kernel does not cover marker " +
                         std::to_string(coversMarker(i) ? j : i));
    }
    // One marker outside the packed genotypes sends the whole pair to the wide path, for example 3
    // categories against 5. The coverage test above has already established that the wide cells
    // can be formed.
    if (!genotypes_.covers(i) || !genotypes_.covers(j)) {
        evaluateWide(block, statistic, i, j, adjustFirst, adjustSecond, out);
        return;
    }
    const BinaryCountingSource source{&genotypes_, set_, stamp_};
    BinaryLaneCells cells;
    if (statistic == Statistic::Marker) {
        countMarkerLanes(source, block, i, affected_amount_, unaffected_amount_, cells);
    } else {
        countPairLanes(source, block, i, j, affected_amount_, unaffected_amount_, cells, &missing_);
    }

    // Lanes left to the statistic's own "from cells" entry point: those the evaluation of all
    // lanes together does not cover or cannot take exactly.
    std::uint64_t perLane = ~std::uint64_t{0};
    // Adjusted pairs take the table evaluation even under the one-cell approach.
    if (statistic != Statistic::AdjustedPair &&
        settings.mainModeOption == MainModeOption::HloMode &&
        settings.generationOption == GenerationOption::OneCellApproach) {
        oneCellStatisticOfLanes(set_, cells, settings.minGroupSizeParam,
                                chiSquare1DfCriticalValue(settings.pvalParam),
                                settings.analysisOption, out);
        // These lanes already have a value in out, which the loop below replaces.
        perLane = oneCellInexactLanes(cells);
    } else {
        perLane = tableStatisticOfLanes(set_, cells, statistic, adjustFirst, adjustSecond, out);
    }
    // Bit k of the mask stands for lane k, so a block may have at most 64 lanes here. A mask of
    // binary 101 recomputes lanes 0 and 2 and leaves the other results as they are.
    for (std::size_t lane = 0; lane < cells.lanes; ++lane) {
        if (((perLane >> lane) & 1) == 0) continue;
        out[lane] = laneStatistic(cells.laneCounts(lane), statistic, adjustFirst, adjustSecond);
    }
}

void BinaryBlockKernel::evaluateWide(const BinaryTraitBlock& block, Statistic statistic,
                                     std::uint64_t i, std::uint64_t j, bool adjustFirst,
                                     bool adjustSecond, double* out) const {
    // The cells depend only on the genotypes, so they are formed once and serve every lane. This
    // object and the counts below belong to the calling thread, which lets threads share the const
    // kernel.
    WideCells& wide = wideCellsOfThisThread();
    const bool pair = statistic != Statistic::Marker;
    if (pair) {
        wide.formPair(tables_, i, j);
    } else {
        wide.formMarker(tables_, i);
    }
    thread_local BinaryWideCounts counts;
    counts.count(set_, block, wide);
    // A marker is a single row with its codes as columns, so 5 categories give 1 × 5. For a pair
    // the rows follow i, matching the cell numbering of formPair.
    const std::uint16_t rows = pair ? tables_.dimension_vect[i] : 1;
    const std::uint16_t cols = tables_.dimension_vect[pair ? j : i];
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = laneStatistic(
            counts.laneCounts(block, wide, rows, cols, lane, affected_amount_, unaffected_amount_),
            statistic, adjustFirst, adjustSecond);
    }
}

double BinaryBlockKernel::laneStatistic(const BinaryCellCounts& counts, Statistic statistic,
                                        bool adjustFirst, bool adjustSecond) {
    switch (statistic) {
        case Statistic::Marker:
            return BinaryTestStat::computeBinary1DTestStatFromCells(counts, false);
        case Statistic::Pair:
            return BinaryTestStat::computeBinary2DTestStatFromCells(counts, false);
        case Statistic::AdjustedPair:
            return BinaryTestStat::computeBinary2DAdjustFromCells(counts, adjustFirst,
                                                                  adjustSecond);
    }
    // Reached only by a statistic value that none of the cases names.
    return 0.0;
}

}  // namespace zovek
