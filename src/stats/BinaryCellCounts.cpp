// One pass over the subjects forms the binary cell summary of a marker or a pair.
#include "stats/BinaryCellCounts.hpp"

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

// Adds a subject to its cell, or removes a subject without a cell from the totals.
inline void countSubject(BinaryCellCounts& cells, bool affected, bool missing, std::size_t cell) {
    if (missing) {
        if (affected) {
            --cells.affected_amount;
        } else {
            --cells.unaffected_amount;
        }
    } else if (affected) {
        ++cells.affected_subjects[cell];
    } else {
        ++cells.unaffected_subjects[cell];
    }
}

}  // namespace

BinaryCellCounts countBinaryCells(const std::vector<std::uint16_t>& diagnostic_vect,
                                  const GenotypeColumn& snp1, std::uint16_t dim1,
                                  std::uint64_t affected_amount, std::uint64_t unaffected_amount) {
    BinaryCellCounts cells(1, dim1, affected_amount, unaffected_amount);
    const std::size_t subjects = diagnostic_vect.size();
    for (std::size_t s = 0; s < subjects; ++s) {
        const GenotypeCode code = snp1[s];
        const bool missing = code == kMissingGenotype;
        countSubject(cells, diagnostic_vect[s] == 1, missing,
                     missing ? 0 : static_cast<std::size_t>(code));
    }
    return cells;
}

BinaryCellCounts countBinaryCells(const std::vector<std::uint16_t>& diagnostic_vect,
                                  const GenotypeColumn& snp1, const GenotypeColumn& snp2,
                                  std::uint16_t dim1, std::uint16_t dim2,
                                  std::uint64_t affected_amount, std::uint64_t unaffected_amount) {
    BinaryCellCounts cells(dim1, dim2, affected_amount, unaffected_amount);
    const std::size_t subjects = diagnostic_vect.size();
    for (std::size_t s = 0; s < subjects; ++s) {
        const GenotypeCode code1 = snp1[s];
        const GenotypeCode code2 = snp2[s];
        const bool missing = code1 == kMissingGenotype || code2 == kMissingGenotype;
        countSubject(
            cells, diagnostic_vect[s] == 1, missing,
            missing ? 0 : static_cast<std::size_t>(code1) * dim2 + static_cast<std::size_t>(code2));
    }
    return cells;
}

void printBinaryCellCounts(std::ostream& out, const BinaryCellCounts& cells) {
    out << "Affected subjects:" << '\n';
    printCellRows(out, cells.affected_subjects.data(), cells.rows, cells.cols);
    out << "Unaffected subjects:" << '\n';
    printCellRows(out, cells.unaffected_subjects.data(), cells.rows, cells.cols);
}

}  // namespace zovek
