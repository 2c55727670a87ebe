// Forming the cells of a marker or pair with many genotype codes: one pass that finds every
// subject's cell, one that sets its bit.
#include "stats/engine/WideCells.hpp"

namespace zovek {

bool WideMarkers::codesWithinCategories(const InputTables& tables, std::uint64_t i) {
    const std::size_t subjects = tables.snp_matrix.front().size();
    const GenotypeColumn& column = tables.snp_matrix[i];
    if (column.size() != subjects) return false;
    for (const GenotypeCode code : column) {
        if (code != kMissingGenotype &&
            (code < 0 || code >= static_cast<GenotypeCode>(tables.dimension_vect[i]))) {
            return false;
        }
    }
    return true;
}

void WideCells::formMarker(const InputTables& tables, std::uint64_t i) {
    const GenotypeColumn& snp1 = tables.snp_matrix[i];
    cellCount_ = tables.dimension_vect[i];
    cellOf_.resize(snp1.size());
    for (std::size_t s = 0; s < snp1.size(); ++s) {
        cellOf_[s] = snp1[s] == kMissingGenotype ? kNoCell : static_cast<std::uint32_t>(snp1[s]);
    }
    formBits();
}

void WideCells::formPair(const InputTables& tables, std::uint64_t i, std::uint64_t j) {
    const GenotypeColumn& snp1 = tables.snp_matrix[i];
    const GenotypeColumn& snp2 = tables.snp_matrix[j];
    const std::uint32_t dim2 = tables.dimension_vect[j];
    cellCount_ = std::size_t{tables.dimension_vect[i]} * dim2;
    cellOf_.resize(snp1.size());
    for (std::size_t s = 0; s < snp1.size(); ++s) {
        cellOf_[s] =
            snp1[s] == kMissingGenotype || snp2[s] == kMissingGenotype
                ? kNoCell
                : static_cast<std::uint32_t>(snp1[s]) * dim2 + static_cast<std::uint32_t>(snp2[s]);
    }
    formBits();
}

void WideCells::formBits() {
    const std::size_t subjects = cellOf_.size();
    words_ = (subjects + 63) / 64;
    sizes_.assign(cellCount_, 0);
    for (const std::uint32_t cell : cellOf_) {
        if (cell != kNoCell) ++sizes_[cell];
    }
    slot_.assign(cellCount_, kNoCell);
    ids_.clear();
    for (std::size_t c = 0; c < cellCount_; ++c) {
        if (sizes_[c] == 0) continue;
        slot_[c] = static_cast<std::uint32_t>(ids_.size());
        ids_.push_back(static_cast<std::uint32_t>(c));
    }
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

WideCells& wideCellsOfThisThread() {
    thread_local WideCells cells;
    return cells;
}

}  // namespace zovek
