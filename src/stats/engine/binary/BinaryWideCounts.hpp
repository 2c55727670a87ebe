// Binary cell summaries of a marker or pair with many genotype codes for every lane of a trait
// block: the affected subjects of each non-empty wide cell counted by AND + popcount of its
// subject set with the lanes, then each lane's table with the totals as the statistic's own
// counting pass forms them.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/BinaryCellCounts.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/WideCells.hpp"
#include "stats/engine/binary/BinaryTraitBlock.hpp"

namespace zovek {

/// The affected subjects of every lane in every non-empty cell of `wide`, cell k of lane l at
/// k × BinaryTraitBlock::kMaxLanes + l.
struct BinaryWideCounts {
    std::vector<std::uint64_t> affected;
    std::uint64_t knownSubjects = 0;  ///< subjects in some cell

    void count(InstructionSet set, const BinaryTraitBlock& block, const WideCells& wide);

    /// The `rows` × `cols` table of `lane`; `affected_amount` and `unaffected_amount` are the
    /// totals of the input tables, less the lane's subjects outside every cell.
    BinaryCellCounts laneCounts(const BinaryTraitBlock& block, const WideCells& wide,
                                std::uint16_t rows, std::uint16_t cols, std::size_t lane,
                                std::uint64_t affected_amount,
                                std::uint64_t unaffected_amount) const;
};

}  // namespace zovek
