// Forming the cells of a marker or pair with many genotype codes: one pass that finds every
// subject's cell, one that sets its bit.
#include "stats/engine/WideCells.hpp"

namespace zovek {

// Turns genotype columns into one subject bitset per non-empty cell. The two forming methods write
// each subject's cell number and the table size, then call formBits, which reads both; group
// afterwards hands out pointers into the bitsets, good until the same object forms another
// candidate. Codes become table indexes here without a further test, so a marker must first pass
// the check below.
bool WideMarkers::codesWithinCategories(const InputTables& tables, std::uint64_t i) {
    const GenotypeColumnView column = tables.snp_matrix[i];
    if (column.size() != tables.snp_matrix[0].size()) return false;
    const auto categories = static_cast<GenotypeCode>(tables.dimension_vect[i]);
    return withCodes(column, [&](auto codes) {
        for (std::size_t s = 0; s < column.size(); ++s) {
            const GenotypeCode code = codes[s];
            if (code != kMissingGenotype && (code < 0 || code >= categories)) return false;
        }
        return true;
    });
}

void WideCells::formMarker(const InputTables& tables, std::uint64_t i) {
    const GenotypeColumnView snp1 = tables.snp_matrix[i];
    cellCount_ = tables.dimension_vect[i];
    cellOf_.resize(snp1.size());
    withCodes(snp1, [&](auto codes1) {
        for (std::size_t s = 0; s < snp1.size(); ++s) {
            const GenotypeCode code = codes1[s];
            cellOf_[s] = code == kMissingGenotype ? kNoCell : static_cast<std::uint32_t>(code);
        }
    });
    formBits();
}

// With 4 and 5 categories the table has 20 cells, and codes (2, 3) give cell 2 × 5 + 3 = 13. A
// subject missing at either marker gets kNoCell and so no bit in any set.
void WideCells::formPair(const InputTables& tables, std::uint64_t i, std::uint64_t j) {
    const GenotypeColumnView snp1 = tables.snp_matrix[i];
    const GenotypeColumnView snp2 = tables.snp_matrix[j];
    const std::uint32_t dim2 = tables.dimension_vect[j];
    cellCount_ = std::size_t{tables.dimension_vect[i]} * dim2;
    cellOf_.resize(snp1.size());
    withCodes(snp1, snp2, [&](auto codes1, auto codes2) {
        for (std::size_t s = 0; s < snp1.size(); ++s) {
            const GenotypeCode code1 = codes1[s];
            const GenotypeCode code2 = codes2[s];
            cellOf_[s] = code1 == kMissingGenotype || code2 == kMissingGenotype
                             ? kNoCell
                             : static_cast<std::uint32_t>(code1) * dim2 +
                                   static_cast<std::uint32_t>(code2);
        }
    });
    formBits();
}

void WideCells::formBits() {
    const std::size_t subjects = cellOf_.size();
    words_ = (subjects + 63) / 64;
    sizes_.assign(cellCount_, 0);
    for (const std::uint32_t cell : cellOf_) {
        if (cell != kNoCell) ++sizes_[cell];
    }
    // Empty cells keep kNoCell as their slot, which is never used as an index: a subject's cell
    // holds at least that subject.
    slot_.assign(cellCount_, kNoCell);
    ids_.clear();
    for (std::size_t c = 0; c < cellCount_; ++c) {
        if (sizes_[c] == 0) continue;
        slot_[c] = static_cast<std::uint32_t>(ids_.size());
        ids_.push_back(static_cast<std::uint32_t>(c));
    }
    // Clears the previous candidate's bits, as the loop below only sets bits. With 3 words per
    // set, subject 70 in slot 2 sets bit 6 of word 2 × 3 + 1 = 7.
    bits_.assign(ids_.size() * words_, 0);
    for (std::size_t s = 0; s < subjects; ++s) {
        if (cellOf_[s] == kNoCell) continue;
        bits_[slot_[cellOf_[s]] * words_ + s / 64] |= std::uint64_t{1} << (s % 64);
    }
}

CellBits WideCells::group(std::size_t first, std::size_t count) const {
    CellBits cells;
    cells.count = count;
    cells.words = words_;
    for (std::size_t k = 0; k < count; ++k) cells.first[k] = bits(first + k);
    return cells;
}

// Forming a second candidate on the same thread overwrites the first.
WideCells& wideCellsOfThisThread() {
    thread_local WideCells cells;
    return cells;
}

}  // namespace zovek
