// The cells of markers with more genotype codes than the bit-packed genotypes hold (four or
// more): which markers the kernels can take, and, per candidate, the subject bit sets of its
// non-empty cells, formed once from the genotype columns read in place and handed to the
// kernels in groups of at most kMaxBlockCells cells. Every lane of a block then shares the one
// derivation of the cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/engine/BlockGenotypes.hpp"

namespace zovek {

/// The markers whose cells the kernels form from the genotype columns: every code missing or
/// in 0 .. categories − 1 (the statistics index their cells by the codes), and tables of at
/// most kMostWideCells cells.
class WideMarkers {
  public:
    /// Most cells of one marker or pair; larger tables go to the statistic lane by lane.
    static constexpr std::size_t kMostWideCells = 1024;
    /// Categories the bit-packed genotypes hold: markers of more are the wide ones.
    static constexpr std::uint16_t kPackedCategories = 3;

    /// `packed.covers(i)` says whether the bit-packed genotypes hold marker i: a marker of at
    /// most kPackedCategories categories has codes within them exactly when they do, so only
    /// the wider markers are read here.
    template <class Packed>
    WideMarkers(const InputTables& tables, const Packed& packed)
        : tables_(tables), formable_(tables.snp_matrix.size(), false) {
        for (std::uint64_t i = 0; i < tables.snp_matrix.size(); ++i) {
            formable_[i] = tables.dimension_vect[i] <= kPackedCategories
                               ? packed.covers(i)
                               : codesWithinCategories(tables, i);
        }
    }

    bool formable(std::uint64_t i) const {
        return formable_[i] && tables_.dimension_vect[i] <= kMostWideCells;
    }
    bool formable(std::uint64_t i, std::uint64_t j) const {
        return formable_[i] && formable_[j] &&
               std::size_t{tables_.dimension_vect[i]} * tables_.dimension_vect[j] <= kMostWideCells;
    }

  private:
    /// Whether every code of marker `i` is missing or below its category count.
    static bool codesWithinCategories(const InputTables& tables, std::uint64_t i);

    const InputTables& tables_;
    std::vector<bool> formable_;
};

/// The non-empty cells of one marker or pair as subject bit sets, in cell order (cell (r, c) of
/// a pair at r × dim2 + c). Per-thread working memory: `wideCellsOfThisThread`.
class WideCells {
  public:
    /// The cells of formable marker `i`.
    void formMarker(const InputTables& tables, std::uint64_t i);
    /// The cells of the formable pair (`i`, `j`).
    void formPair(const InputTables& tables, std::uint64_t i, std::uint64_t j);

    /// Cells of the whole table, empty ones included.
    std::size_t cellCount() const { return cellCount_; }
    /// Non-empty cells.
    std::size_t filled() const { return ids_.size(); }
    /// The place in the table of the k-th non-empty cell.
    std::uint32_t cellId(std::size_t k) const { return ids_[k]; }
    std::uint32_t subjects(std::size_t k) const { return sizes_[ids_[k]]; }
    std::size_t words() const { return words_; }
    /// The `words()` words of the k-th non-empty cell, bit s for subject s.
    const std::uint64_t* bits(std::size_t k) const { return bits_.data() + k * words_; }

    /// Non-empty cells `first` .. `first + count − 1` (count <= kMaxBlockCells) as the kernels'
    /// cell sets.
    CellBits group(std::size_t first, std::size_t count) const;

  private:
    static constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;
    /// Lists the non-empty cells and sets the bit of every subject in its cell's set.
    void formBits();

    std::size_t cellCount_ = 0;
    std::size_t words_ = 0;
    std::vector<std::uint32_t> cellOf_;  ///< per subject, kNoCell for a missing code
    std::vector<std::uint32_t> sizes_;   ///< subjects per cell of the table
    std::vector<std::uint32_t> slot_;    ///< per cell of the table, its place among the filled
    std::vector<std::uint32_t> ids_;
    std::vector<std::uint64_t> bits_;
};

/// The calling thread's own WideCells, reused from candidate to candidate.
WideCells& wideCellsOfThisThread();

/// Calls `group(first, bits)` for the non-empty cells of `cells` in groups of at most `most`
/// (<= kMaxBlockCells) cells, `first` being the place of a group's first cell among them.
template <class Group>
void forCellGroups(const WideCells& cells, std::size_t most, Group group) {
    for (std::size_t first = 0; first < cells.filled(); first += most) {
        const std::size_t count = cells.filled() - first < most ? cells.filled() - first : most;
        group(first, cells.group(first, count));
    }
}

}  // namespace zovek
