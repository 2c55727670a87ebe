// Counting the wide cells of a binary trait block, up to kMaxMaskKinds cells per pass over the
// subject words.
#include "stats/engine/binary/BinaryWideCounts.hpp"

#include "stats/engine/binary/BinaryKernelPopcount.hpp"

namespace zovek {

void BinaryWideCounts::count(InstructionSet set, const BinaryTraitBlock& block,
                             const WideCells& wide) {
    constexpr std::size_t kStride = BinaryTraitBlock::kMaxLanes;
    // The stride is the fixed kMaxLanes rather than the block's own lane stride, so laneCounts
    // finds cell k of a lane without asking the block. Assigning also wipes the counts of an
    // earlier call.
    affected.assign(wide.filled() * kStride, 0);
    knownSubjects = 0;
    for (std::size_t k = 0; k < wide.filled(); ++k) knownSubjects += wide.subjects(k);
    forCellGroups(wide, kMaxMaskKinds, [&](std::size_t first, const CellBits& cells) {
        LaneMaskCounter counter(set, block, cells.count, affected.data() + first * kStride,
                                nullptr);
        for (std::size_t w = 0; w < cells.words; ++w) {
            // Words without a subject of these cells add nothing.
            std::uint64_t any = 0;
            for (std::size_t k = 0; k < cells.count; ++k) any |= cells.first[k][w];
            if (any == 0) continue;
            std::uint64_t* masks = counter.add(static_cast<std::uint32_t>(w));
            for (std::size_t k = 0; k < cells.count; ++k) masks[k] = cells.first[k][w];
        }
        counter.finish();
    });
}

// Needs a preceding count() on the same block and the same wide cells, since it reads the affected
// counts and knownSubjects left there.
BinaryCellCounts BinaryWideCounts::laneCounts(const BinaryTraitBlock& block, const WideCells& wide,
                                              std::uint16_t rows, std::uint16_t cols,
                                              std::size_t lane, std::uint64_t affected_amount,
                                              std::uint64_t unaffected_amount) const {
    std::uint64_t knownAffected = 0;
    for (std::size_t k = 0; k < wide.filled(); ++k) {
        knownAffected += affected[k * BinaryTraitBlock::kMaxLanes + lane];
    }
    // Subjects without a cell leave the totals, as in the statistic's counting.
    const std::uint64_t missing = block.subjects() - knownSubjects;
    // With 100 subjects of which 95 are in cells, and 40 affected in the lane of which 38 are in
    // cells, 5 are missing and 2 of them affected. The affected total then drops by 2 and the
    // unaffected total by 3.
    const std::uint64_t missingAffected = block.affectedCounts()[lane] - knownAffected;
    BinaryCellCounts cells(rows, cols, affected_amount - missingAffected,
                           unaffected_amount - (missing - missingAffected));
    // k numbers the non-empty cells only, and cellId(k) gives the place in the full table. The
    // unaffected are the cell's remaining subjects, so they need no counting pass of their own.
    for (std::size_t k = 0; k < wide.filled(); ++k) {
        const std::uint64_t a = affected[k * BinaryTraitBlock::kMaxLanes + lane];
        cells.affected_subjects[wide.cellId(k)] = a;
        cells.unaffected_subjects[wide.cellId(k)] = wide.subjects(k) - a;
    }
    return cells;
}

}  // namespace zovek
