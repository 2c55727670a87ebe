// The "HLO matrix:" diagnostics block shared by every labelling statistic.
#pragma once

#include <cstdint>
#include <ostream>

namespace zovek {

/// Writes "HLO matrix:" and then `rows` lines of `cols` labels, each label followed by one blank
/// (dimension 1: rows = 1, cols = dim1; dimension 2: rows = dim1, cols = dim2). `labels` holds
/// the cells row after row.
inline void printHloMatrix(std::ostream& out, const char* labels, std::uint16_t rows,
                           std::uint16_t cols) {
    out << "HLO matrix:" << '\n';
    for (std::uint16_t r = 0; r < rows; ++r) {
        for (std::uint16_t c = 0; c < cols; ++c) out << labels[r * cols + c] << ' ';
        out << '\n';
    }
}

}  // namespace zovek
