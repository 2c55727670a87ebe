// Bit-packing of the genotype columns, once per run.
#include "stats/engine/BlockGenotypes.hpp"

#include "stats/engine/CodeWords.hpp"

namespace zovek {

// Each marker's genotypes are turned once into three bit sets of subjects, and cells are then
// described by pointers into that storage, without copying. A returned `CellBits` is therefore
// usable only while this object's bits stay in place. The last word is rounded up, so 130 subjects
// take 3 words.
BlockGenotypes::BlockGenotypes(const InputTables& tables)
    : subjects_(tables.snp_matrix.empty() ? 0 : tables.snp_matrix[0].size()),
      words_((subjects_ + 63) / 64),
      dims_(tables.dimension_vect),
      covered_(tables.snp_matrix.size(), false),
      bits_(tables.snp_matrix.size() * kCodes * words_, 0) {
    for (std::size_t i = 0; i < tables.snp_matrix.size(); ++i) {
        const GenotypeColumnView column = tables.snp_matrix[i];
        // A skipped marker keeps all-zero sets and stays uncovered; the bound on `dims_` also
        // keeps the writes below inside the marker's own three sets.
        if (dims_[i] > kCodes || column.size() != subjects_ || !codesBelow(column, dims_[i])) {
            continue;
        }
        forEachCodeWord(column, [&](std::size_t w, const CodeWord& codes) {
            for (unsigned code = 0; code < dims_[i]; ++code) {
                bits_[(i * kCodes + code) * words_ + w] = codes.code[code];
            }
        });
        covered_[i] = true;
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
            // For two markers of three codes, cell (1, 2) is entry 5. A subject missing either
            // genotype is in no cell.
            cells.first[a * dims_[j] + b] = codeBits(i, a);
            cells.second[a * dims_[j] + b] = codeBits(j, b);
        }
    }
    return cells;
}

}  // namespace zovek
