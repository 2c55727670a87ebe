// Genotype columns bit-packed per marker and genotype code for the block kernels: the cells of a
// marker or pair become bit sets of subjects (one AND per word for a pair), read in subject order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

/// Most cells a kernel handles: a pair of markers with three genotype codes each.
constexpr std::size_t kMaxBlockCells = 9;

/// The subject bit sets that make up the cells of one marker (`second` null) or pair, cell
/// (r, c) at r × `dim2` + c being `first[k] & second[k]`.
struct CellBits {
    std::size_t count = 0;
    std::size_t words = 0;
    const std::uint64_t* first[kMaxBlockCells] = {};
    const std::uint64_t* second[kMaxBlockCells] = {};
};

class BlockGenotypes {
  public:
    explicit BlockGenotypes(const InputTables& tables);

    std::size_t subjects() const { return subjects_; }
    /// Markers whose codes are all 0, 1, 2 or missing.
    bool covers(std::uint64_t i) const { return covered_[i]; }
    std::uint16_t dim(std::uint64_t i) const { return dims_[i]; }

    /// Cells of a covered marker, one per code.
    CellBits markerCells(std::uint64_t i) const;
    /// Cells of a pair of covered markers, row after row.
    CellBits pairCells(std::uint64_t i, std::uint64_t j) const;

  private:
    static constexpr unsigned kCodes = 3;
    const std::uint64_t* codeBits(std::uint64_t i, unsigned code) const {
        return bits_.data() + (i * kCodes + code) * words_;
    }

    std::size_t subjects_ = 0;
    std::size_t words_ = 0;
    std::vector<std::uint16_t> dims_;
    std::vector<bool> covered_;
    std::vector<std::uint64_t> bits_;  ///< words_ per marker and code, bit s = subject s
};

}  // namespace zovek
