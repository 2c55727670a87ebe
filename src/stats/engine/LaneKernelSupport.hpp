// Building blocks of the block kernels, included only by their source files: the vector type of
// each instruction set, the subjects of every cell listed in subject order, and a walk over the
// cells that interleaves several of them so that their independent running sums overlap. Each
// lane of a vector adds its own values in subject order, exactly as the one-vector statistic does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/LaneRows.hpp"

#define ZOVEK_ALWAYS_INLINE inline __attribute__((always_inline))

namespace zovek {
namespace lanes {

// Lanes per vector, the number of cell walks kept in registers at once, and whether the cell
// lists are packed sixteen subjects at a time (AVX-512).
struct Portable {
    static constexpr int kWidth = 2;
    static constexpr int kWalks = 4;
    static constexpr bool kPackedLists = false;
    typedef double Vector __attribute__((vector_size(16)));
};
struct Avx2 {
    static constexpr int kWidth = 4;
    static constexpr int kWalks = 6;
    static constexpr bool kPackedLists = false;
    typedef double Vector __attribute__((vector_size(32)));
};
struct Avx512 {
    static constexpr int kWidth = 8;
    static constexpr int kWalks = 8;
    static constexpr bool kPackedLists = true;
    typedef double Vector __attribute__((vector_size(64)));
};
/// A block of one lane: one double per row, no vector lanes to waste.
template <bool PackedLists>
struct Single {
    static constexpr int kWidth = 1;
    static constexpr int kWalks = 8;
    static constexpr bool kPackedLists = PackedLists;
    typedef double Vector;
};

template <class V>
ZOVEK_ALWAYS_INLINE void load(V& v, const double* p) {
    std::memcpy(&v, p, sizeof v);
}
template <class V>
ZOVEK_ALWAYS_INLINE void store(double* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

/// The subjects of each cell in increasing order, as offsets of their rows from row 0 of a
/// lane (subject × rows per subject × LaneRows::rowStep()), the lists held in one scratch
/// buffer of one entry per subject.
struct CellRows {
    std::size_t count = 0;
    const std::uint32_t* offsets[kMaxBlockCells] = {};
    std::uint32_t n[kMaxBlockCells] = {};
    /// The cells from the largest to the smallest: walks started in this order end close
    /// together, so that few run alone at the end.
    std::uint8_t largestFirst[kMaxBlockCells] = {};
};

/// Entries past the last subject that `listCellRows` may write into its buffer.
constexpr std::size_t kCellListSlack = 16;

/// Appends the subjects of one cell, the set bits of `first[w] & second[w]` (of `first[w]`
/// alone when `second` is null) for w < `words`, to `out` as subject × `stride`, in increasing
/// order; returns the new end.
ZOVEK_ALWAYS_INLINE std::uint32_t* listCell(const std::uint64_t* first,
                                            const std::uint64_t* second, std::size_t words,
                                            std::uint32_t stride, std::uint32_t* out) {
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = second == nullptr ? first[w] : first[w] & second[w];
        const auto base = static_cast<std::uint32_t>(w * 64);
        for (; word != 0; word &= word - 1) {
            *out++ = (base + static_cast<std::uint32_t>(__builtin_ctzll(word))) * stride;
        }
    }
    return out;
}

/// `listCell` sixteen subjects at a time: the offsets of a quarter word are packed by the mask
/// of its bits and stored whole, and the end moves on by the bits set. Writes up to fifteen
/// entries past the new end.
__attribute__((target(ZOVEK_AVX512_FEATURES))) inline std::uint32_t* listCellAvx512(
    const std::uint64_t* first, const std::uint64_t* second, std::size_t words,
    std::uint32_t stride, std::uint32_t* out) {
    const __m512i step = _mm512_mullo_epi32(
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
        _mm512_set1_epi32(static_cast<int>(stride)));
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = second == nullptr ? first[w] : first[w] & second[w];
        for (std::uint32_t base = static_cast<std::uint32_t>(w * 64); word != 0;
             base += 16, word >>= 16) {
            const auto mask = static_cast<__mmask16>(word & 0xFFFF);
            const __m512i offsets = _mm512_add_epi32(
                _mm512_set1_epi32(static_cast<int>(base * stride)), step);
            _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(mask, offsets));
            out += __builtin_popcount(mask);
        }
    }
    return out;
}

/// Lists the subjects of every cell of `bits` into `buffer`, one entry per subject (and
/// kCellListSlack more), for `rows` of `rowsPerSubject` rows per subject.
template <class Lanes>
ZOVEK_ALWAYS_INLINE CellRows listCellRows(const CellBits& bits, const LaneRows& rows,
                                          std::size_t rowsPerSubject, std::uint32_t* buffer) {
    const auto stride = static_cast<std::uint32_t>(rowsPerSubject * rows.rowStep());
    CellRows cells;
    cells.count = std::min(bits.count, kMaxBlockCells);
    std::uint32_t* out = buffer;
    for (std::size_t c = 0; c < cells.count; ++c) {
        cells.offsets[c] = out;
        if constexpr (Lanes::kPackedLists) {
            out = listCellAvx512(bits.first[c], bits.second[c], bits.words, stride, out);
        } else {
            out = listCell(bits.first[c], bits.second[c], bits.words, stride, out);
        }
        cells.n[c] = static_cast<std::uint32_t>(out - cells.offsets[c]);
        std::size_t at = c;
        for (; at > 0 && cells.n[cells.largestFirst[at - 1]] < cells.n[c]; --at) {
            cells.largestFirst[at] = cells.largestFirst[at - 1];
        }
        cells.largestFirst[at] = static_cast<std::uint8_t>(c);
    }
    return cells;
}

/// Lanes summarised together when the cells are walked band by band: both passes over the
/// subjects run on one band of lanes before the next, so that a band's rows (16 lanes of 2,000
/// subjects: 256 KB) stay in cache between them.
constexpr std::size_t kBandLanes = 16;

/// Walks of one cell side by side enough to overlap the latencies of their additions: four
/// lane groups of a cell walk faster on their own than mixed with other cells.
constexpr std::size_t kCellWalks = 4;

/// Where the walk of one cell stands for one group of `kWidth` lanes and one of the running
/// sums the pass keeps per cell (a trait, a pair of traits).
struct CellWalk {
    const std::uint32_t* offsets;  ///< rows of the cell's subjects not yet added
    std::uint32_t remaining;
    std::uint32_t cell;
    std::uint32_t lane;  ///< first lane of the group
    std::uint32_t part;  ///< which of the cell's running sums
};

/// The rows of A walks side by side: `row(k, s)` is the first lane of walk k's group in the row
/// of its cell's s-th remaining subject, moved on by `shift(walk)` rows. `OneCell` walks all
/// stand at the same subject of the same cell and read one list of rows.
template <int A, bool OneCell>
struct WalkRows {
    static constexpr int kLists = OneCell ? 1 : A;
    const double* column[A];
    const std::uint32_t* offsets[kLists];

    template <class Shift>
    ZOVEK_ALWAYS_INLINE WalkRows(const LaneRows& rows, const CellWalk* walks, Shift shift) {
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) {
            column[k] = rows.laneColumn(walks[k].lane) + shift(walks[k]) * rows.rowStep();
        }
#pragma GCC unroll 16
        for (int k = 0; k < kLists; ++k) offsets[k] = walks[k].offsets;
    }
    ZOVEK_ALWAYS_INLINE const double* row(int k, std::uint32_t s) const {
        return column[k] + offsets[OneCell ? 0 : k][s];
    }
};

/// Calls `pass.template run<A, OneCell>(walks, steps)` with A = `active`, 1 <= active <= Max.
template <int Max, bool OneCell, class Pass>
ZOVEK_ALWAYS_INLINE void runWalks(const Pass& pass, const CellWalk* walks, std::uint32_t steps,
                                  int active) {
    if constexpr (Max > 1) {
        if (active < Max) {
            runWalks<Max - 1, OneCell>(pass, walks, steps, active);
            return;
        }
    }
    pass.template run<Max, OneCell>(walks, steps);
}

/// Walks the non-empty cells at positions [`firstCell`, `endCell`) of the largest-first order,
/// over every group of `Width` lanes in [`firstLane`, `endLane`) of the rows and every one of
/// `parts` running sums per cell, up to `Walks` of them side by side: `pass.run<A, OneCell>(walks,
/// steps)` adds the next `steps` subjects of each of the A walks, and when a walk ends the next
/// one takes its place, the largest cells first. The walks are independent, so their order does
/// not change any sum. With `OneCell` the range holds one cell: its walks start together, end
/// together and share one list of rows.
template <int Walks, int Width, bool OneCell, class Pass>
ZOVEK_ALWAYS_INLINE void walkCells(const CellRows& cells, std::size_t firstCell,
                                   std::size_t endCell, std::size_t firstLane, std::size_t endLane,
                                   std::size_t parts, const Pass& pass) {
    const std::size_t perCell = (endLane - firstLane) / Width * parts;
    const std::size_t items = endCell * perCell;
    std::size_t next = firstCell * perCell;
    const auto start = [&](CellWalk& walk) {
        for (; next < items; ++next) {
            const std::size_t cell = cells.largestFirst[next / perCell];
            if (cells.n[cell] == 0) continue;
            const std::size_t within = next % perCell;
            walk = CellWalk{cells.offsets[cell], cells.n[cell], static_cast<std::uint32_t>(cell),
                            static_cast<std::uint32_t>(firstLane + within / parts * Width),
                            static_cast<std::uint32_t>(within % parts)};
            ++next;
            return true;
        }
        return false;
    };
    CellWalk walks[Walks];
    int active = 0;
    while (active < Walks && start(walks[active])) ++active;
    while (active > 0) {
        std::uint32_t steps = walks[0].remaining;
        for (int k = 1; k < active; ++k) steps = std::min(steps, walks[k].remaining);
        runWalks<Walks, OneCell>(pass, walks, steps, active);
        for (int k = 0; k < active; ++k) {
            walks[k].offsets += steps;
            walks[k].remaining -= steps;
        }
        for (int k = 0; k < active;) {
            if (walks[k].remaining != 0 || start(walks[k])) {
                ++k;
            } else {
                walks[k] = walks[--active];
            }
        }
    }
}

/// First pass of every kernel: each walk adds the values of its cell's subjects to one running
/// sum, value `part` of each subject's `rowsPerSubject` rows, sum at (cell × rowsPerSubject +
/// part) × stride + lane.
template <class Lanes>
struct SumPass {
    const LaneRows& values;
    std::size_t stride;
    std::size_t rowsPerSubject;
    double* sum;

    template <int A, bool OneCell>
    ZOVEK_ALWAYS_INLINE void run(const CellWalk* walks, std::uint32_t steps) const {
        const WalkRows<A, OneCell> rows(values, walks,
                                        [](const CellWalk& walk) { return walk.part; });
        typename Lanes::Vector acc[A];
        double* at[A];
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) {
            at[k] = sum + (walks[k].cell * rowsPerSubject + walks[k].part) * stride + walks[k].lane;
            load(acc[k], at[k]);
        }
        for (std::uint32_t s = 0; s < steps; ++s) {
#pragma GCC unroll 16
            for (int k = 0; k < A; ++k) {
                typename Lanes::Vector x;
                load(x, rows.row(k, s));
                acc[k] = acc[k] + x;
            }
        }
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) store(at[k], acc[k]);
    }
};

/// The two passes of the cell summaries: the sums of `sums.rowsPerSubject` values per subject,
/// then `means(cell, first, end)` for the lanes in [first, end), then `products` with
/// `productParts` sums per cell. Vectors walk all `stride` lanes of the summaries, a single
/// lane only itself.
///
/// When one cell's sums over all lanes make at least kCellWalks walks, the cells are summarised
/// one after the other: the walks of a cell all have its length, so they run start to end
/// together on one list of rows, and the second pass reads the cell's rows while the first pass
/// has just brought them into cache. Otherwise the walks of several cells run side by side, band
/// by band.
template <class Lanes, class Means, class ProductPass>
ZOVEK_ALWAYS_INLINE void walkTwoPasses(const CellRows& cells, std::size_t stride,
                                       const SumPass<Lanes>& sums, Means means,
                                       const ProductPass& products, std::size_t productParts) {
    constexpr int kWalks = Lanes::kWalks;
    constexpr int kWidth = Lanes::kWidth;
    const std::size_t walked = kWidth == 1 ? 1 : stride;
    if (walked / kWidth * sums.rowsPerSubject >= kCellWalks) {
        for (std::size_t k = 0; k < cells.count; ++k) {
            const std::size_t c = cells.largestFirst[k];
            if (cells.n[c] == 0) continue;
            walkCells<kWalks, kWidth, true>(cells, k, k + 1, 0, walked, sums.rowsPerSubject, sums);
            means(c, 0, walked);
            walkCells<kWalks, kWidth, true>(cells, k, k + 1, 0, walked, productParts, products);
        }
        return;
    }
    for (std::size_t band = 0; band < walked; band += kBandLanes) {
        const std::size_t end = std::min(band + kBandLanes, walked);
        walkCells<kWalks, kWidth, false>(cells, 0, cells.count, band, end, sums.rowsPerSubject,
                                         sums);
        for (std::size_t c = 0; c < cells.count; ++c) means(c, band, end);
        walkCells<kWalks, kWidth, false>(cells, 0, cells.count, band, end, productParts, products);
    }
}

// One version of a kernel per instruction set: `Kernel::run<Lanes>(args...)` is inlined, with
// everything it calls (`flatten`), into a function compiled for that instruction set alone.
// `Kernel` lives in an anonymous namespace, so these functions never leave their file.
template <class Kernel, class... Args>
__attribute__((flatten)) void runPortable(Args&... args) {
    Kernel::template run<Portable>(args...);
}
template <class Kernel, class... Args>
__attribute__((flatten)) void runSingle(Args&... args) {
    Kernel::template run<Single<false>>(args...);
}
template <class Kernel, class... Args>
__attribute__((target(ZOVEK_AVX512_FEATURES), flatten)) void runSingleAvx512(Args&... args) {
    Kernel::template run<Single<true>>(args...);
}
template <class Kernel, class... Args>
__attribute__((target(ZOVEK_AVX2_FEATURES), flatten)) void runAvx2(Args&... args) {
    Kernel::template run<Avx2>(args...);
}
template <class Kernel, class... Args>
__attribute__((target(ZOVEK_AVX512_FEATURES), flatten)) void runAvx512(Args&... args) {
    Kernel::template run<Avx512>(args...);
}

/// Runs the version of `Kernel` for `set` on `rows`, the single-lane one on a block of one lane.
template <class Kernel, class... Args>
void runVersion(InstructionSet set, const LaneRows& rows, Args&... args) {
    if (rows.lanes() == 1) {
        if (set == InstructionSet::Avx512) return runSingleAvx512<Kernel>(rows, args...);
        return runSingle<Kernel>(rows, args...);
    }
    switch (set) {
        case InstructionSet::Portable:
            return runPortable<Kernel>(rows, args...);
        case InstructionSet::Avx2:
            return runAvx2<Kernel>(rows, args...);
        case InstructionSet::Avx512:
            return runAvx512<Kernel>(rows, args...);
    }
}

}  // namespace lanes
}  // namespace zovek
