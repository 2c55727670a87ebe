// Binary cell summaries of one marker or pair for every lane of a trait block: the inner
// cells counted by AND + popcount, the last row and column completed from the markers' lane
// margins, the subjects missing at a marker of the call handled through the missing masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stats/BinaryCellCounts.hpp"
#include "stats/SmallBuffer.hpp"
#include "stats/engine/binary/BinaryKernelMargins.hpp"
#include "stats/engine/binary/BinaryTraitBlock.hpp"

namespace zovek {

/// Cell counts of every lane, cells row by row as in `BinaryCellCounts`. Lanes up to the
/// block's lane stride are filled; those beyond `lanes` hold no meaning.
struct BinaryLaneCells {
    static constexpr std::size_t kStride = BinaryTraitBlock::kMaxLanes;

    std::uint16_t rows = 0;
    std::uint16_t cols = 0;
    std::size_t lanes = 0;
    std::size_t laneStride = 0;
    std::uint64_t subjects[kSmallCells];  ///< subjects of each cell, the same in every lane
    std::uint64_t affected[kSmallCells * kStride];  ///< [cell * kStride + lane]
    /// Per lane: the totals of the input tables less the subjects left out of this call.
    std::uint64_t affected_amount[kStride];
    std::uint64_t unaffected_amount[kStride];
    std::uint64_t knownAffected[kStride];  ///< per lane: the affected subjects in the cells

    std::size_t cellCount() const { return static_cast<std::size_t>(rows) * cols; }
    /// The cell summary of one lane, as the statistic's own counting pass forms it.
    BinaryCellCounts laneCounts(std::size_t lane) const;
};

/// The cells of a block's marker or pair that hold subjects (the same cells in every lane):
/// their places in the full table, row by row, and their sizes as doubles.
struct OccupiedCells {
    std::size_t count = 0;
    std::size_t cell[kSmallCells];
    double size[kSmallCells];

    explicit OccupiedCells(const BinaryLaneCells& cells);
};

/// The subjects missing a genotype, in increasing order, of each marker with at most one such
/// subject per subject word on average: a pair of such markers merges its two short lists
/// instead of reading every word of both missing masks. Built once per run.
class MissingSubjectLists {
  public:
    explicit MissingSubjectLists(const PackedGenotypes& genotypes);

    /// Whether marker `i` has a list (a covered marker with few missing genotypes).
    bool listed(std::uint64_t i) const { return listed_[i]; }
    const std::uint32_t* begin(std::uint64_t i) const { return subjects_.data() + begin_[i]; }
    const std::uint32_t* end(std::uint64_t i) const { return subjects_.data() + begin_[i + 1]; }

  private:
    std::vector<std::uint32_t> subjects_;
    std::vector<std::size_t> begin_;  ///< marker i's subjects from begin_[i] to begin_[i + 1]
    std::vector<bool> listed_;
};

/// Counts the cells of marker `i`; `affected_amount` and `unaffected_amount` are the totals of
/// the input tables, the same for every lane.
void countMarkerLanes(const BinaryCountingSource& source, const BinaryTraitBlock& block,
                      std::uint64_t i, std::uint64_t affected_amount,
                      std::uint64_t unaffected_amount, BinaryLaneCells& cells);

/// Counts the cells of the pair (`i`, `j`), rows by the codes of `i`. With `lists` holding both
/// markers, their missing subjects come from the lists; the counts are the same either way.
void countPairLanes(const BinaryCountingSource& source, const BinaryTraitBlock& block,
                    std::uint64_t i, std::uint64_t j, std::uint64_t affected_amount,
                    std::uint64_t unaffected_amount, BinaryLaneCells& cells,
                    const MissingSubjectLists* lists = nullptr);

}  // namespace zovek
