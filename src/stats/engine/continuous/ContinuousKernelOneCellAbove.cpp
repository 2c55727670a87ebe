// The one pass over a block's cells, the screening, and the exact second pass and statistic for
// the lane groups that hold an unsettled lane.
#include "stats/engine/continuous/ContinuousKernelOneCellAbove.hpp"

#include <algorithm>
#include <vector>

#include "stats/engine/LaneKernelSupport.hpp"
#include "stats/engine/continuous/ContinuousLanePasses.hpp"

namespace zovek {
namespace {

using lanes::OnePassCells;

struct Scratch {
    std::vector<std::uint32_t> rows;
    OnePassCells summaries;
};
Scratch& scratchOfThisThread() {
    thread_local Scratch scratch;
    return scratch;
}

/// The lanes a walk covers: every lane of the rows in vectors, a single lane only itself.
template <class Lanes>
std::size_t walkedLanes(const LaneRows& rows) {
    return Lanes::kWidth == 1 ? 1 : rows.stride();
}

/// The sums and squares of every cell and lane in one pass, then the means as the exact
/// summaries form them.
struct OnePass {
    template <class Lanes>
    ZOVEK_ALWAYS_INLINE static void run(const LaneRows& rows, const CellBits& bits,
                                        const double& shift, std::uint32_t* buffer,
                                        OnePassCells& out) {
        const std::size_t stride = rows.stride();
        out.cells = lanes::listCellRows<Lanes>(bits, rows, 1, buffer);
        const std::size_t used = bits.count * stride;
        std::fill(out.sum, out.sum + used, 0.0);
        std::fill(out.squares, out.squares + used, 0.0);
        const lanes::SumSquarePass<Lanes> pass{rows, stride, shift, out.sum, out.squares};
        constexpr int kWalks = Lanes::kWalks;
        constexpr int kWidth = Lanes::kWidth;
        const std::size_t walked = walkedLanes<Lanes>(rows);
        if (walked / kWidth >= lanes::kCellWalks) {
            // Enough walks per cell: a cell's walks run side by side on one list of rows.
            for (std::size_t k = 0; k < out.cells.count; ++k) {
                if (out.cells.n[out.cells.largestFirst[k]] == 0) continue;
                lanes::walkCells<kWalks, kWidth, true>(out.cells, k, k + 1, 0, walked, 1, pass);
            }
        } else {
            lanes::walkCells<kWalks, kWidth, false>(out.cells, 0, out.cells.count, 0, walked, 1,
                                                    pass);
        }
        for (std::size_t c = 0; c < out.cells.count; ++c) {
            const std::uint32_t n = out.cells.n[c];
            for (std::size_t k = c * stride; k < c * stride + walked; ++k) {
                out.average[k] = n != 0 ? out.sum[k] / static_cast<double>(n) : 0.0;
            }
        }
    }
};

/// The exact second pass over the lanes [first, end) of every cell, `end` a whole number of
/// vectors from `first` (or past the last lane walked).
struct SecondPass {
    template <class Lanes>
    ZOVEK_ALWAYS_INLINE static void run(const LaneRows& rows, const std::size_t& first,
                                        const std::size_t& end, OnePassCells& out) {
        const std::size_t stride = rows.stride();
        const std::size_t last = std::min(end, walkedLanes<Lanes>(rows));
        for (std::size_t c = 0; c < out.cells.count; ++c) {
            std::fill(out.varnum + c * stride + first, out.varnum + c * stride + last, 0.0);
        }
        const lanes::VarnumPass<Lanes> pass{rows, stride, out.average, out.varnum};
        lanes::walkCells<Lanes::kWalks, Lanes::kWidth, false>(out.cells, 0, out.cells.count, first,
                                                              last, 1, pass);
    }
};

}  // namespace

bool continuousOneCellAbove(InstructionSet set, const ContinuousTraitBlock& block,
                            const CellBits& bits, const ContinuousOneCellOptions& options,
                            const double* floor, double* out, ScreenTally* tally) {
    Scratch& scratch = scratchOfThisThread();
    scratch.rows.resize(block.subjects() + lanes::kCellListSlack);
    OnePassCells& summaries = scratch.summaries;
    const double shift = block.shift();
    std::uint32_t* buffer = scratch.rows.data();
    lanes::runVersion<OnePass>(set, block.rows(), bits, shift, buffer, summaries);

    const std::size_t stride = block.rows().stride();
    const std::size_t lanes = block.lanes();
    const ContinuousLaneSummaries cells{bits.count,        lanes,         stride,
                                        summaries.cells.n, summaries.sum, summaries.average,
                                        summaries.varnum};
    if (!continuousOneCellLanesExact(cells)) return false;
    const std::uint64_t exact =
        continuousOneCellScreenOfLanes(set, cells, summaries.squares, shift, options, floor, out);
    // The exact computation a vector of lanes at a time: its lanes all get their exact values.
    const std::size_t width = lanes == 1 ? 1 : continuousLaneVector(set);
    std::size_t exactLanes = 0;
    for (std::size_t first = 0; first < lanes; first += width) {
        const std::size_t end = std::min(first + width, lanes);
        const std::uint64_t groupBits = ((std::uint64_t{1} << (end - first)) - 1) << first;
        if ((exact & groupBits) == 0) continue;
        // The whole vector: the stride holds it.
        const std::size_t vectorEnd = first + width;
        lanes::runVersion<SecondPass>(set, block.rows(), first, vectorEnd, summaries);
        const ContinuousLaneSummaries group{bits.count,
                                            end - first,
                                            stride,
                                            summaries.cells.n,
                                            summaries.sum + first,
                                            summaries.average + first,
                                            summaries.varnum + first};
        continuousOneCellStatisticOfLanes(set, group, options, out + first);
        exactLanes += end - first;
    }
    if (tally != nullptr) {
        tally->exact += exactLanes;
        tally->settled += lanes - exactLanes;
    }
    return true;
}

}  // namespace zovek
