// Cell summary of a binary trait for one marker or a pair: affected and unaffected counts per
// genotype cell and the totals of the subjects with known genotypes, formed in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/SmallBuffer.hpp"

namespace zovek {

using BinaryCellVector = SmallBuffer<std::uint64_t, kSmallCells>;

/// Counts of the genotype cells, row after row. One marker is a single row of `dim1` cells;
/// a pair has `dim1` rows (codes at the first marker) of `dim2` cells.
struct BinaryCellCounts {
    std::uint16_t rows = 0;
    std::uint16_t cols = 0;
    BinaryCellVector affected_subjects;
    BinaryCellVector unaffected_subjects;
    std::uint64_t affected_amount = 0;    ///< affected subjects in the cells
    std::uint64_t unaffected_amount = 0;  ///< unaffected subjects in the cells

    /// Zero counts for `rows` × `cols` cells with the given totals.
    BinaryCellCounts(std::uint16_t rows, std::uint16_t cols, std::uint64_t affected_amount,
                     std::uint64_t unaffected_amount);

    std::size_t cellCount() const { return static_cast<std::size_t>(rows) * cols; }
    std::uint64_t subjects(std::size_t cell) const {
        return affected_subjects[cell] + unaffected_subjects[cell];
    }
    std::uint64_t subjectAmount() const { return affected_amount + unaffected_amount; }
};

/// Counts one marker's cells; a subject with a missing code is left out of its cell and of
/// the totals (status 1 is affected, any other status unaffected).
BinaryCellCounts countBinaryCells(const std::vector<std::uint16_t>& diagnostic_vect,
                                  GenotypeColumnView snp1, std::uint16_t dim1,
                                  std::uint64_t affected_amount, std::uint64_t unaffected_amount);

/// Counts a pair's cells; a subject missing at either marker is left out of this pair.
BinaryCellCounts countBinaryCells(const std::vector<std::uint16_t>& diagnostic_vect,
                                  GenotypeColumnView snp1, GenotypeColumnView snp2,
                                  std::uint16_t dim1, std::uint16_t dim2,
                                  std::uint64_t affected_amount, std::uint64_t unaffected_amount);

/// Writes `rows` lines of `cols` values, each value followed by one blank.
template <typename Value>
void printCellRows(std::ostream& out, const Value* values, std::uint16_t rows, std::uint16_t cols) {
    for (std::uint16_t r = 0; r < rows; ++r) {
        for (std::uint16_t c = 0; c < cols; ++c) out << values[r * cols + c] << ' ';
        out << '\n';
    }
}

/// The "Affected subjects:" and "Unaffected subjects:" diagnostics blocks.
void printBinaryCellCounts(std::ostream& out, const BinaryCellCounts& cells);

}  // namespace zovek
