// Cell summaries of every lane of a multi-trait block, in one version per instruction set, and
// the hand-over of each lane's summaries to the multi-trait statistic.
#include "stats/engine/multi/MultiBlockKernel.hpp"

#include <algorithm>
#include <vector>

#include "app/ZovekError.hpp"
#include "stats/engine/LaneKernelSupport.hpp"
#include "stats/MultiTestStat.hpp"

namespace zovek {
namespace {

/// The subjects of every cell and, per cell, trait (or pair of traits t <= x) and lane: the
/// sums at (cell × T + t) × stride + lane, the means likewise, and the sums of products of
/// deviations at (cell × P + p) × stride + lane, p counting the pairs (t, x) row after row.
struct MultiLaneCells {
    lanes::CellRows cells;
    std::vector<double> sum;
    std::vector<double> average;
    std::vector<double> varnum;
};

std::size_t traitPairs(std::size_t T) { return T * (T + 1) / 2; }

/// The traits (t, x), t <= x, of pair number `p`.
struct TraitPair {
    std::size_t t;
    std::size_t x;
};
TraitPair traitPair(std::size_t p, std::size_t T) {
    TraitPair pair{0, 0};
    while (p >= T - pair.t) {  // row t holds the pairs (t, t) .. (t, T − 1)
        p -= T - pair.t;
        ++pair.t;
    }
    pair.x = pair.t + p;
    return pair;
}

/// Second pass: every walk adds, for one pair of traits (t, x), the products of its subjects'
/// deviations from the cell means (the first pass is the shared sum pass, T values per subject).
template <class Lanes>
struct ProductPass {
    const LaneRows& values;
    std::size_t stride;
    std::size_t T;
    const double* average;
    double* varnum;

    template <int A, bool OneCell>
    ZOVEK_ALWAYS_INLINE void run(const lanes::CellWalk* walks, std::uint32_t steps) const {
        using V = typename Lanes::Vector;
        const auto shiftTo = [&](bool second) {
            return [=](const lanes::CellWalk& walk) {
                const TraitPair pair = traitPair(walk.part, T);
                return second ? pair.x : pair.t;
            };
        };
        const lanes::WalkRows<A, OneCell> first(values, walks, shiftTo(false));
        const lanes::WalkRows<A, OneCell> second(values, walks, shiftTo(true));
        V acc[A];
        V meanFirst[A];
        V meanSecond[A];
        double* at[A];
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) {
            const TraitPair pair = traitPair(walks[k].part, T);
            const double* mean = average + walks[k].cell * T * stride + walks[k].lane;
            lanes::load(meanFirst[k], mean + pair.t * stride);
            lanes::load(meanSecond[k], mean + pair.x * stride);
            at[k] =
                varnum + (walks[k].cell * traitPairs(T) + walks[k].part) * stride + walks[k].lane;
            lanes::load(acc[k], at[k]);
        }
        for (std::uint32_t s = 0; s < steps; ++s) {
#pragma GCC unroll 16
            for (int k = 0; k < A; ++k) {
                V x;
                V y;
                lanes::load(x, first.row(k, s));
                lanes::load(y, second.row(k, s));
                const V deviationFirst = x - meanFirst[k];
                const V deviationSecond = y - meanSecond[k];
                acc[k] = acc[k] + deviationFirst * deviationSecond;
            }
        }
#pragma GCC unroll 16
        for (int k = 0; k < A; ++k) lanes::store(at[k], acc[k]);
    }
};

/// The two passes of the statistic's cell summaries, for all lanes at once.
struct MultiSummary {
    template <class Lanes>
    ZOVEK_ALWAYS_INLINE static void run(const LaneRows& rows, const CellBits& bits,
                                        const std::size_t& T, std::uint32_t* buffer,
                                        MultiLaneCells& out) {
        const std::size_t stride = rows.stride();
        out.cells = lanes::listCellRows<Lanes>(bits, rows, T, buffer);
        // A single lane leaves the padding lanes of its summaries alone: they stay 0.
        std::fill(out.sum.begin(), out.sum.end(), 0.0);
        std::fill(out.average.begin(), out.average.end(), 0.0);
        std::fill(out.varnum.begin(), out.varnum.end(), 0.0);
        const lanes::SumPass<Lanes> sums{rows, stride, T, out.sum.data()};
        const ProductPass<Lanes> products{rows, stride, T, out.average.data(), out.varnum.data()};
        const auto means = [&](std::size_t c, std::size_t band, std::size_t end) {
            const std::uint32_t n = out.cells.n[c];
            for (std::size_t t = 0; t < T; ++t) {
                const std::size_t row = (c * T + t) * stride;
                for (std::size_t k = row + band; k < row + end; ++k) {
                    out.average[k] = n != 0 ? out.sum[k] / static_cast<double>(n) : 0.0;
                }
            }
        };
        lanes::walkTwoPasses<Lanes>(out.cells, stride, sums, means, products, traitPairs(T));
    }
};

/// Per-thread working memory of the kernel, grown once to the largest tables seen.
struct KernelScratch {
    std::vector<std::uint32_t> rows;
    MultiLaneCells summaries;
    std::vector<MultiTraitGroupObject> student_matrix;  ///< every lane's table, lane after lane
};
KernelScratch& kernelScratch() {
    thread_local KernelScratch scratch;
    return scratch;
}

/// Cell c of `lane` (of the cells just summarised) as the statistic summarises it.
void laneCell(const MultiLaneCells& summaries, std::size_t c, std::size_t T, std::size_t stride,
              std::size_t lane, MultiTraitGroupObject& cell) {
    cell.n = summaries.cells.n[c];
    for (std::size_t t = 0; t < T; ++t) {
        const std::size_t k = (c * T + t) * stride + lane;
        cell.sum_vect[t] = summaries.sum[k];
        cell.average_vect[t] = summaries.average[k];
    }
    const double* product = summaries.varnum.data() + c * traitPairs(T) * stride + lane;
    for (std::size_t t = 0; t < T; ++t) {
        for (std::size_t x = t; x < T; ++x, product += stride) {
            cell.varnum_matrix[t * T + x] = *product;
            cell.varnum_matrix[x * T + t] = *product;
        }
    }
}

}  // namespace

MultiBlockKernel::MultiBlockKernel(const InputTables& tables, InstructionSet set)
    : tables_(tables), genotypes_(tables), wide_(tables, genotypes_), set_(set) {}

template <class Statistic>
void MultiBlockKernel::evaluate(const MultiTraitBlock& block, std::uint64_t i, std::uint64_t j,
                                bool pair, Statistic statistic, double* out) const {
    if (block.subjects() != genotypes_.subjects() || block.traitAmount() == 0) {
        throw ZovekError("ERROR! The trait block does not fit the genotype columns");
    }
    const std::size_t T = block.traitAmount();
    const std::size_t P = traitPairs(T);
    const std::size_t stride = block.rows().stride();
    KernelScratch& scratch = kernelScratch();
    MultiLaneCells& summaries = scratch.summaries;
    scratch.rows.resize(genotypes_.subjects() + lanes::kCellListSlack);
    std::uint32_t* buffer = scratch.rows.data();

    // Every lane's table of cells; an empty cell keeps the statistic's summary of no subjects.
    const bool packed = genotypes_.covers(i) && genotypes_.covers(j);
    WideCells& wide = wideCellsOfThisThread();
    if (!packed && pair) wide.formPair(tables_, i, j);
    if (!packed && !pair) wide.formMarker(tables_, i);
    const std::size_t count =
        packed ? (pair ? std::size_t{genotypes_.dim(i)} * genotypes_.dim(j) : genotypes_.dim(i))
               : wide.cellCount();
    std::vector<MultiTraitGroupObject>& student_matrix = scratch.student_matrix;
    student_matrix.resize(block.lanes() * count);
    for (MultiTraitGroupObject& cell : student_matrix) {
        // The bit-packed cells fill every cell of the table, the wide cells only the non-empty.
        cell.n = 0;
        if (packed) {
            cell.sum_vect.resize(T);
            cell.average_vect.resize(T);
            cell.varnum_matrix.resize(T * T);
        } else {
            cell.sum_vect.assign(T, 0.0);
            cell.average_vect.assign(T, 0.0);
            cell.varnum_matrix.assign(T * T, 0.0);
        }
    }
    const auto summariseGroup = [&](std::size_t first, const CellBits& bits, const auto& cellId) {
        summaries.sum.resize(bits.count * T * stride);
        summaries.average.resize(bits.count * T * stride);
        summaries.varnum.resize(bits.count * P * stride);
        lanes::runVersion<MultiSummary>(set_, block.rows(), bits, T, buffer, summaries);
        for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
            for (std::size_t c = 0; c < bits.count; ++c) {
                laneCell(summaries, c, T, stride, lane,
                         student_matrix[lane * count + cellId(first + c)]);
            }
        }
    };
    if (packed) {
        summariseGroup(0, pair ? genotypes_.pairCells(i, j) : genotypes_.markerCells(i),
                       [](std::size_t c) { return c; });
    } else {
        forCellGroups(wide, kMaxBlockCells, [&](std::size_t first, const CellBits& bits) {
            summariseGroup(first, bits, [&](std::size_t k) { return wide.cellId(k); });
        });
    }
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = statistic(student_matrix.data() + lane * count);
    }
}

void MultiBlockKernel::marker(const MultiTraitBlock& block, std::uint64_t i, double* out) const {
    if (!coversMarker(i)) throw ZovekError("ERROR! The multi-trait kernel does not cover marker");
    const std::uint16_t dim1 = genotypes_.dim(i);
    const auto statistic = [dim1](const MultiTraitGroupObject* cells) {
        return MultiTestStat::computeMulti1DFromCells(cells, dim1, false);
    };
    evaluate(block, i, i, false, statistic, out);
}

void MultiBlockKernel::pair(const MultiTraitBlock& block, std::uint64_t i, std::uint64_t j,
                            double* out) const {
    if (!coversPair(i, j)) throw ZovekError("ERROR! The multi-trait kernel does not cover pair");
    const std::uint16_t dim1 = genotypes_.dim(i);
    const std::uint16_t dim2 = genotypes_.dim(j);
    const auto statistic = [dim1, dim2](const MultiTraitGroupObject* cells) {
        return MultiTestStat::computeMulti2DFromCells(cells, dim1, dim2, false);
    };
    evaluate(block, i, j, true, statistic, out);
}

}  // namespace zovek
