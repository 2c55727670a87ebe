// One pass over the subjects forms the binary cell summary of a marker or a pair.
#include "stats/BinaryCellCounts.hpp"

#include <algorithm>

namespace zovek {

BinaryCellCounts::BinaryCellCounts(std::uint16_t rows, std::uint16_t cols,
                                   std::uint64_t affected_amount, std::uint64_t unaffected_amount)
    : rows(rows),
      cols(cols),
      affected_subjects(cellCount(), 0),
      unaffected_subjects(cellCount(), 0),
      affected_amount(affected_amount),
      unaffected_amount(unaffected_amount) {}

namespace {

/// Subjects one round of `countSubjects` packs: the counts of a round fit 32 bits. A multiple
/// of four, so that every round starts on a byte of a packed column.
constexpr std::size_t kRoundSubjects = 0xFFFFFFFCu;
constexpr std::uint64_t kOneSubject = std::uint64_t{1} << 32;
constexpr std::uint64_t kLowHalf = 0xFFFFFFFFu;

/// Counts the subjects into their cells, `cellOf(s)` giving subject s's cell or, for a subject
/// without a cell, the cell count. Without a branch on the status, which follows no pattern a
/// branch predictor could learn: each subject adds 2^32 plus its affected flag to one packed
/// counter, so that a cell's subjects are the high half and its affected ones the low half.
template <class CellOf>
void countSubjects(BinaryCellCounts& cells, const std::vector<std::uint16_t>& diagnostic_vect,
                   CellOf cellOf) {
    const std::size_t cellCount = cells.cellCount();
    SmallBuffer<std::uint64_t, kSmallCells + 1> packed(cellCount + 1, 0);
    const std::size_t subjects = diagnostic_vect.size();
    for (std::size_t first = 0; first < subjects; first += kRoundSubjects) {
        std::uint64_t* counter = packed.data();
        const std::size_t end = std::min(subjects, first + kRoundSubjects);
        forEachSubject(first, end, [&](std::size_t s) {
            counter[cellOf(s)] += kOneSubject | (diagnostic_vect[s] == 1 ? 1u : 0u);
        });
        for (std::size_t c = 0; c < cellCount; ++c) {
            const std::uint64_t affected = counter[c] & kLowHalf;
            cells.affected_subjects[c] += affected;
            cells.unaffected_subjects[c] += (counter[c] >> 32) - affected;
        }
        // Subjects without a cell leave the totals.
        const std::uint64_t affected = counter[cellCount] & kLowHalf;
        cells.affected_amount -= affected;
        cells.unaffected_amount -= (counter[cellCount] >> 32) - affected;
        packed.assign(cellCount + 1, 0);
    }
}

}  // namespace

BinaryCellCounts countBinaryCells(const std::vector<std::uint16_t>& diagnostic_vect,
                                  GenotypeColumnView snp1, std::uint16_t dim1,
                                  std::uint64_t affected_amount, std::uint64_t unaffected_amount) {
    BinaryCellCounts cells(1, dim1, affected_amount, unaffected_amount);
    withMarkerCells(snp1, std::size_t{dim1},
                    [&](auto cellOf) { countSubjects(cells, diagnostic_vect, cellOf); });
    return cells;
}

BinaryCellCounts countBinaryCells(const std::vector<std::uint16_t>& diagnostic_vect,
                                  GenotypeColumnView snp1, GenotypeColumnView snp2,
                                  std::uint16_t dim1, std::uint16_t dim2,
                                  std::uint64_t affected_amount, std::uint64_t unaffected_amount) {
    BinaryCellCounts cells(dim1, dim2, affected_amount, unaffected_amount);
    const std::size_t missingCell = cells.cellCount();
    withPairCells(snp1, snp2, dim2, missingCell,
                  [&](auto cellOf) { countSubjects(cells, diagnostic_vect, cellOf); });
    return cells;
}

void printBinaryCellCounts(std::ostream& out, const BinaryCellCounts& cells) {
    out << "Affected subjects:" << '\n';
    printCellRows(out, cells.affected_subjects.data(), cells.rows, cells.cols);
    out << "Unaffected subjects:" << '\n';
    printCellRows(out, cells.unaffected_subjects.data(), cells.rows, cells.cols);
}

}  // namespace zovek
