// Bit-packing of the genotype columns, once per run.
#include "stats/engine/BlockGenotypes.hpp"

namespace zovek {

BlockGenotypes::BlockGenotypes(const InputTables& tables)
    : subjects_(tables.snp_matrix.empty() ? 0 : tables.snp_matrix.front().size()),
      words_((subjects_ + 63) / 64),
      dims_(tables.dimension_vect),
      covered_(tables.snp_matrix.size(), false),
      bits_(tables.snp_matrix.size() * kCodes * words_, 0) {
    for (std::size_t i = 0; i < tables.snp_matrix.size(); ++i) {
        const GenotypeColumn& column = tables.snp_matrix[i];
        bool covered = dims_[i] <= kCodes && column.size() == subjects_;
        for (std::size_t s = 0; covered && s < subjects_; ++s) {
            const GenotypeCode code = column[s];
            if (code == kMissingGenotype) continue;
            if (code < 0 || code >= static_cast<GenotypeCode>(dims_[i])) {
                covered = false;
                break;
            }
            bits_[(i * kCodes + code) * words_ + s / 64] |= std::uint64_t{1} << (s % 64);
        }
        covered_[i] = covered;
    }
}

CellBits BlockGenotypes::markerCells(std::uint64_t i) const {
    CellBits cells;
    cells.count = dims_[i];
    cells.words = words_;
    for (unsigned a = 0; a < dims_[i]; ++a) cells.first[a] = codeBits(i, a);
    return cells;
}

CellBits BlockGenotypes::pairCells(std::uint64_t i, std::uint64_t j) const {
    CellBits cells;
    cells.count = static_cast<std::size_t>(dims_[i]) * dims_[j];
    cells.words = words_;
    for (unsigned a = 0; a < dims_[i]; ++a) {
        for (unsigned b = 0; b < dims_[j]; ++b) {
            cells.first[a * dims_[j] + b] = codeBits(i, a);
            cells.second[a * dims_[j] + b] = codeBits(j, b);
        }
    }
    return cells;
}

}  // namespace zovek
