// The passes over a cell's subjects that the continuous kernels make, for the lane walks of
// LaneKernelSupport.hpp: the squared deviations from the cell means (the second pass of the
// exact summaries), and the sums together with the sums of squares about a fixed shift (one pass
// that screens a block before any second pass). Included only by the kernels' source files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/engine/LaneKernelSupport.hpp"

namespace zovek {
namespace lanes {

constexpr std::size_t kLaneCells = kMaxBlockCells * LaneRows::kMaxLanes;

/// The subjects of every cell, and sum, mean and squared deviations of every cell and lane,
/// cell c of lane l at c × stride + l.
struct ContinuousLaneCells {
    CellRows cells;
    alignas(64) double sum[kLaneCells];
    alignas(64) double average[kLaneCells];
    alignas(64) double varnum[kLaneCells];
};

/// The same with the sums of squares of a one pass, laid out alike.
struct OnePassCells : ContinuousLaneCells {
    alignas(64) double squares[kLaneCells];
};

/// Second pass: every walk adds the squared deviations from its cell's means (the first pass
/// is the shared sum pass, one value per subject).
template <class Lanes>
struct VarnumPass {
    const LaneRows& values;
    std::size_t stride;
    const double* average;
    double* varnum;

    template <int A, bool OneCell>
    ZOVEK_ALWAYS_INLINE void run(const CellWalk* walks, std::uint32_t steps) const {
        const WalkRows<A, OneCell> rows(values, walks, [](const CellWalk&) { return 0; });
        typename Lanes::Vector acc[A];
        typename Lanes::Vector mean[A];
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) {
            const std::size_t at = walks[k].cell * stride + walks[k].lane;
            load(acc[k], varnum + at);
            load(mean[k], average + at);
        }
        for (std::uint32_t s = 0; s < steps; ++s) {
#pragma GCC unroll 16
            for (int k = 0; k < A; ++k) {
                typename Lanes::Vector x;
                load(x, rows.row(k, s));
                const typename Lanes::Vector deviation = mean[k] - x;
                acc[k] = acc[k] + deviation * deviation;
            }
        }
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) store(varnum + walks[k].cell * stride + walks[k].lane, acc[k]);
    }
};

/// q + y·y, fused where the version has it: the squares only screen (their bound holds for
/// either rounding), so they may differ between versions where nothing else may.
template <class V>
ZOVEK_ALWAYS_INLINE V addSquare(V q, V y) {
    return q + y * y;
}
__attribute__((target(ZOVEK_AVX2_FEATURES))) inline Avx2::Vector addSquare(const Avx2::Vector& q,
                                                                           const Avx2::Vector& y) {
    return reinterpret_cast<Avx2::Vector>(_mm256_fmadd_pd(
        reinterpret_cast<__m256d>(y), reinterpret_cast<__m256d>(y), reinterpret_cast<__m256d>(q)));
}
__attribute__((target(ZOVEK_AVX512_FEATURES))) inline Avx512::Vector addSquare(
    const Avx512::Vector& q, const Avx512::Vector& y) {
    return reinterpret_cast<Avx512::Vector>(_mm512_fmadd_pd(
        reinterpret_cast<__m512d>(y), reinterpret_cast<__m512d>(y), reinterpret_cast<__m512d>(q)));
}

/// Subjects ahead of the one a walk adds whose rows the screening pass asks for.
constexpr std::uint32_t kPrefetchSteps = 12;

/// One pass for a screening: every walk adds its cell's values in subject order (the sums of
/// the exact summaries, bit for bit) and the squares of the values less `shift`.
template <class Lanes>
struct SumSquarePass {
    const LaneRows& values;
    std::size_t stride;
    double shift;
    double* sum;
    double* squares;

    template <int A, bool OneCell>
    ZOVEK_ALWAYS_INLINE void run(const CellWalk* walks, std::uint32_t steps) const {
        const WalkRows<A, OneCell> rows(values, walks, [](const CellWalk&) { return 0; });
        typename Lanes::Vector acc[A];
        typename Lanes::Vector square[A];
        const typename Lanes::Vector centre = typename Lanes::Vector{} + shift;
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) {
            const std::size_t at = walks[k].cell * stride + walks[k].lane;
            load(acc[k], sum + at);
            load(square[k], squares + at);
        }
        for (std::uint32_t s = 0; s < steps; ++s) {
#pragma GCC unroll 16
            for (int k = 0; k < A; ++k) {
                // A cell's rows lie far apart: asked for ahead, they arrive in time.
                if (s + kPrefetchSteps < steps) __builtin_prefetch(rows.row(k, s + kPrefetchSteps));
                typename Lanes::Vector x;
                load(x, rows.row(k, s));
                acc[k] = acc[k] + x;
                const typename Lanes::Vector y = x - centre;
                square[k] = addSquare(square[k], y);
            }
        }
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) {
            const std::size_t at = walks[k].cell * stride + walks[k].lane;
            store(sum + at, acc[k]);
            store(squares + at, square[k]);
        }
    }
};

}  // namespace lanes
}  // namespace zovek
