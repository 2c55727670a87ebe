// Genotype columns lying in place in bytes the matrix does not own, as a fileset's columns lie
// in the mapped bed file: the codes of each packed column stored through a random recoding
// (any table of stored value to packed value that reaches every code the column holds, so two
// stored values may stand for one code), columns one after the other at odd offsets, random
// bits past each column's last genotype, and the last column ending at the end of the block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "app/GenotypeMatrix.hpp"

namespace zovek {

/// The columns of `matrix` with its packed columns in place in one block of foreign bytes.
inline GenotypeMatrix inPlaceCopy(const GenotypeMatrix& matrix, std::mt19937& generator) {
    constexpr std::size_t kHeader = 3;  // as a bed file's
    std::size_t total = kHeader;
    for (const GenotypeColumnView column : matrix) {
        if (column.isPacked()) total += packedBytes(column.size());
    }
    // Sized exactly, so that a read past the last column is a read past the block.
    std::shared_ptr<std::uint8_t[]> block(new std::uint8_t[total]);
    for (std::size_t b = 0; b < total; ++b) block[b] = static_cast<std::uint8_t>(generator());
    GenotypeMatrix copy;
    std::size_t at = kHeader;
    for (std::size_t m = 0; m < matrix.size(); ++m) {
        const GenotypeColumnView column = matrix[m];
        if (!column.isPacked()) {
            copy.push_back(column.codes());
            continue;
        }
        bool present[kPackedPerByte] = {};
        for (const GenotypeCode code : column) present[packedValue(code)] = true;
        std::uint8_t values[kPackedPerByte];
        const auto reached = [&] {
            for (unsigned value = 0; value < kPackedPerByte; ++value) {
                if (present[value] &&
                    std::find(values, values + kPackedPerByte, value) == values + kPackedPerByte) {
                    return false;
                }
            }
            return true;
        };
        do {
            for (std::uint8_t& value : values) value = static_cast<std::uint8_t>(generator() % 4);
        } while (!reached());
        std::uint8_t* const bytes = block.get() + at;
        for (std::size_t s = 0; s < column.size(); ++s) {
            std::vector<unsigned> stored;
            for (unsigned v = 0; v < kPackedPerByte; ++v) {
                if (values[v] == packedValue(column[s])) stored.push_back(v);
            }
            const unsigned shift = 2 * (s % kPackedPerByte);
            std::uint8_t& byte = bytes[s / kPackedPerByte];
            byte = static_cast<std::uint8_t>((byte & ~(3u << shift)) |
                                             stored[generator() % stored.size()] << shift);
        }
        copy.push_back({});
        copy.referPackedBytes(m, bytes, column.size(), PackedRecoding(values), block);
        at += packedBytes(column.size());
    }
    return copy;
}

}  // namespace zovek
