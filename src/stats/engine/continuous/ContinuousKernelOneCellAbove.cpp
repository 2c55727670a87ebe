// The one pass over the cells of a pair that its margins do not give, the cells derived from the
// margins, the screening, and the exact computation for the lane groups that hold an unsettled
// lane.
#include "stats/engine/continuous/ContinuousKernelOneCellAbove.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/engine/LaneKernelSupport.hpp"
#include "stats/engine/continuous/ContinuousLanePasses.hpp"

namespace zovek {
namespace {

using lanes::kLaneCells;
using lanes::OnePassCells;

/// Where each cell of a pair's table comes from: read in the one pass (its index among the
/// cells read) or derived from the margins.
struct TableLayout {
    static constexpr int kDerived = -1;
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::size_t largestRow = 0;
    std::size_t largestColumn = 0;
    int read[kMarginCodes][kMarginCodes] = {};
    CellBits readBits;
};

struct Scratch {
    std::vector<std::uint32_t> rows;
    std::vector<std::uint32_t> allRows;
    OnePassCells read;
    lanes::ContinuousLaneCells exact;
    // The pair's cells as the screening reads them, cell c of lane l at c × stride + l.
    alignas(64) double sum[kLaneCells];
    alignas(64) double average[kLaneCells];
    alignas(64) double squares[kLaneCells];
    // The corner's row less the cells of the largest row but the corner, per column.
    alignas(64) double edgeSum[kMarginCodes * LaneRows::kMaxLanes];
    alignas(64) double edgeSquares[kMarginCodes * LaneRows::kMaxLanes];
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

/// The exact summaries of every cell over the lanes [first, end), `end` a whole number of
/// vectors from `first` (or past the last lane walked): the sums and means unless `sumsKnown`,
/// then the squared deviations.
struct ExactPass {
    template <class Lanes>
    ZOVEK_ALWAYS_INLINE static void run(const LaneRows& rows, const std::size_t& first,
                                        const std::size_t& end, const bool& sumsKnown,
                                        lanes::ContinuousLaneCells& out) {
        const std::size_t stride = rows.stride();
        const std::size_t last = std::min(end, walkedLanes<Lanes>(rows));
        const lanes::CellRows& cells = out.cells;
        if (!sumsKnown) {
            for (std::size_t c = 0; c < cells.count; ++c) {
                std::fill(out.sum + c * stride + first, out.sum + c * stride + last, 0.0);
            }
            const lanes::SumPass<Lanes> sums{rows, stride, 1, out.sum};
            lanes::walkCells<Lanes::kWalks, Lanes::kWidth, false>(cells, 0, cells.count, first,
                                                                  last, 1, sums);
            for (std::size_t c = 0; c < cells.count; ++c) {
                const std::uint32_t n = cells.n[c];
                for (std::size_t k = c * stride + first; k < c * stride + last; ++k) {
                    out.average[k] = n != 0 ? out.sum[k] / static_cast<double>(n) : 0.0;
                }
            }
        }
        for (std::size_t c = 0; c < cells.count; ++c) {
            std::fill(out.varnum + c * stride + first, out.varnum + c * stride + last, 0.0);
        }
        const lanes::VarnumPass<Lanes> pass{rows, stride, out.average, out.varnum};
        lanes::walkCells<Lanes::kWalks, Lanes::kWidth, false>(cells, 0, cells.count, first, last, 1,
                                                              pass);
    }
};

/// Lists the cells of `bits` (in the buffer `rows`, grown as needed).
struct ListCells {
    template <class Lanes>
    ZOVEK_ALWAYS_INLINE static void run(const LaneRows& rows, const CellBits& bits,
                                        std::uint32_t* buffer, lanes::CellRows& out) {
        out = lanes::listCellRows<Lanes>(bits, rows, 1, buffer);
    }
};

std::uint32_t subjectsOf(const std::uint64_t* first, const std::uint64_t* second,
                         std::size_t words) {
    std::uint32_t n = 0;
    for (std::size_t w = 0; w < words; ++w) {
        n += static_cast<std::uint32_t>(__builtin_popcountll(first[w] & second[w]));
    }
    return n;
}

/// The statistic's cells of `table`, row after row.
CellBits statisticCells(const PairTable& table) {
    CellBits bits;
    bits.count = table.dim1 * table.dim2;
    bits.words = table.words;
    for (std::size_t a = 0; a < table.dim1; ++a) {
        for (std::size_t b = 0; b < table.dim2; ++b) {
            bits.first[a * table.dim2 + b] = table.rowBits[a];
            bits.second[a * table.dim2 + b] = table.columnBits[b];
        }
    }
    return bits;
}

/// With margins: every cell outside the largest row and column (of the statistic's codes) is
/// read, the missing genotypes' row and column included; without: every cell of the statistic.
TableLayout layOut(const PairTable& table, const std::uint32_t* n) {
    TableLayout layout;
    const bool margins = table.rowMargins != nullptr && table.columnMargins != nullptr;
    layout.readBits.words = table.words;
    if (!margins) {
        layout.rows = table.dim1;
        layout.columns = table.dim2;
        layout.largestRow = kMarginCodes;  // none
        layout.largestColumn = kMarginCodes;
    } else {
        layout.rows = table.dim1 + (table.rowBits[table.dim1] != nullptr ? 1 : 0);
        layout.columns = table.dim2 + (table.columnBits[table.dim2] != nullptr ? 1 : 0);
        std::uint32_t largest = 0;
        for (std::size_t a = 0; a < table.dim1; ++a) {
            std::uint32_t inRow = 0;
            for (std::size_t b = 0; b < table.dim2; ++b) inRow += n[a * table.dim2 + b];
            if (a == 0 || inRow > largest) {
                largest = inRow;
                layout.largestRow = a;
            }
        }
        for (std::size_t b = 0; b < table.dim2; ++b) {
            std::uint32_t inColumn = 0;
            for (std::size_t a = 0; a < table.dim1; ++a) inColumn += n[a * table.dim2 + b];
            if (b == 0 || inColumn > largest) {
                largest = inColumn;
                layout.largestColumn = b;
            }
        }
    }
    for (std::size_t a = 0; a < layout.rows; ++a) {
        for (std::size_t b = 0; b < layout.columns; ++b) {
            if (a == layout.largestRow || b == layout.largestColumn) {
                layout.read[a][b] = TableLayout::kDerived;
                continue;
            }
            const std::size_t k = layout.readBits.count++;
            layout.read[a][b] = static_cast<int>(k);
            layout.readBits.first[k] = table.rowBits[a];
            layout.readBits.second[k] = table.columnBits[b];
        }
    }
    return layout;
}

/// out[l] = from[l] less, in turn, the read cells `cells` of every lane (sums, then squares).
void subtractCells(const double* fromSum, const double* fromSquares, const int* cells,
                   std::size_t count, const OnePassCells& read, std::size_t stride, double* sum,
                   double* squares) {
    std::copy(fromSum, fromSum + stride, sum);
    std::copy(fromSquares, fromSquares + stride, squares);
    for (std::size_t k = 0; k < count; ++k) {
        const double* s = read.sum + static_cast<std::size_t>(cells[k]) * stride;
        const double* q = read.squares + static_cast<std::size_t>(cells[k]) * stride;
        for (std::size_t l = 0; l < stride; ++l) {
            sum[l] = sum[l] - s[l];
            squares[l] = squares[l] - q[l];
        }
    }
}

/// The summaries of every statistic cell in the scratch: the cells read copied, the others from
/// the margins. Returns the derived cells as bits.
std::uint32_t assembleCells(const PairTable& table, const TableLayout& layout, std::size_t stride,
                            Scratch& scratch) {
    const OnePassCells& read = scratch.read;
    const std::size_t R = layout.largestRow;
    const std::size_t C = layout.largestColumn;
    const double* rowSum = table.rowMargins;
    const double* rowSquares = table.rowMargins + kMarginCodes * stride;
    const double* columnSum = table.columnMargins;
    const double* columnSquares = table.columnMargins + kMarginCodes * stride;
    std::uint32_t derived = 0;
    int list[kMarginCodes];
    // The cells of the largest row but the corner: a column less its cells read.
    for (std::size_t b = 0; b < layout.columns && R < kMarginCodes; ++b) {
        if (b == C) continue;
        std::size_t count = 0;
        for (std::size_t a = 0; a < layout.rows; ++a) {
            if (a != R) list[count++] = layout.read[a][b];
        }
        subtractCells(columnSum + b * stride, columnSquares + b * stride, list, count, read, stride,
                      scratch.edgeSum + b * stride, scratch.edgeSquares + b * stride);
    }
    for (std::size_t a = 0; a < table.dim1; ++a) {
        for (std::size_t b = 0; b < table.dim2; ++b) {
            const std::size_t c = a * table.dim2 + b;
            double* sum = scratch.sum + c * stride;
            double* squares = scratch.squares + c * stride;
            const int k = layout.read[a][b];
            if (k != TableLayout::kDerived) {
                const std::size_t at = static_cast<std::size_t>(k) * stride;
                std::copy(read.sum + at, read.sum + at + stride, sum);
                std::copy(read.average + at, read.average + at + stride,
                          scratch.average + c * stride);
                std::copy(read.squares + at, read.squares + at + stride, squares);
                continue;
            }
            derived |= std::uint32_t{1} << c;
            if (a == R && b != C) {
                std::copy(scratch.edgeSum + b * stride, scratch.edgeSum + (b + 1) * stride, sum);
                std::copy(scratch.edgeSquares + b * stride, scratch.edgeSquares + (b + 1) * stride,
                          squares);
                continue;
            }
            // A row less its other cells: those read, or for the corner those derived.
            std::copy(rowSum + a * stride, rowSum + (a + 1) * stride, sum);
            std::copy(rowSquares + a * stride, rowSquares + (a + 1) * stride, squares);
            for (std::size_t other = 0; other < layout.columns; ++other) {
                if (other == C) continue;
                const double* s = a == R ? scratch.edgeSum + other * stride
                                         : read.sum + layout.read[a][other] * stride;
                const double* q = a == R ? scratch.edgeSquares + other * stride
                                         : read.squares + layout.read[a][other] * stride;
                for (std::size_t l = 0; l < stride; ++l) {
                    sum[l] = sum[l] - s[l];
                    squares[l] = squares[l] - q[l];
                }
            }
        }
    }
    return derived;
}

}  // namespace

void continuousMarkerMargins(InstructionSet set, const ContinuousTraitBlock& block,
                             const std::uint64_t* const* codeBits, std::size_t codes,
                             std::size_t words, double* out) {
    Scratch& scratch = scratchOfThisThread();
    scratch.rows.resize(block.subjects() + lanes::kCellListSlack);
    CellBits bits;
    bits.count = codes;
    bits.words = words;
    for (std::size_t k = 0; k < codes; ++k) bits.first[k] = codeBits[k];
    const double shift = block.shift();
    std::uint32_t* buffer = scratch.rows.data();
    lanes::runVersion<OnePass>(set, block.rows(), bits, shift, buffer, scratch.read);
    const std::size_t stride = block.rows().stride();
    std::fill(out, out + continuousMarginSize(stride), 0.0);
    std::copy(scratch.read.sum, scratch.read.sum + codes * stride, out);
    std::copy(scratch.read.squares, scratch.read.squares + codes * stride,
              out + kMarginCodes * stride);
    double* scale = out + 2 * kMarginCodes * stride;
    double* all = scale + stride;
    const double subjects = static_cast<double>(block.subjects());
    for (std::size_t l = 0; l < stride; ++l) {
        for (std::size_t k = 0; k < codes; ++k)
            all[l] = all[l] + scratch.read.squares[k * stride + l];
        scale[l] = std::sqrt(2.0 * subjects * all[l]) + subjects * std::fabs(shift);
    }
}

bool continuousOneCellAbove(InstructionSet set, const ContinuousTraitBlock& block,
                            const PairTable& table, const ContinuousOneCellOptions& options,
                            const double* floor, double* out, ScreenTally* tally) {
    const CellBits all = statisticCells(table);
    std::uint32_t n[kMaxBlockCells] = {};
    for (std::size_t c = 0; c < all.count; ++c) {
        n[c] = subjectsOf(all.first[c], all.second[c], all.words);
    }
    const std::size_t stride = block.rows().stride();
    const std::size_t lanes = block.lanes();
    Scratch& scratch = scratchOfThisThread();
    const ContinuousLaneSummaries cells{all.count,   lanes,           stride, n,
                                        scratch.sum, scratch.average, nullptr};
    if (!continuousOneCellLanesExact(cells)) return false;

    const TableLayout layout = layOut(table, n);
    scratch.rows.resize(block.subjects() + lanes::kCellListSlack);
    const double shift = block.shift();
    std::uint32_t* buffer = scratch.rows.data();
    lanes::runVersion<OnePass>(set, block.rows(), layout.readBits, shift, buffer, scratch.read);
    const std::uint32_t derived =
        layout.largestRow < kMarginCodes ? assembleCells(table, layout, stride, scratch) : 0;
    if (derived == 0) {
        // Every cell read, in the statistic's order.
        const std::size_t used = all.count * stride;
        std::copy(scratch.read.sum, scratch.read.sum + used, scratch.sum);
        std::copy(scratch.read.average, scratch.read.average + used, scratch.average);
        std::copy(scratch.read.squares, scratch.read.squares + used, scratch.squares);
    }
    const double* scale = derived != 0 ? table.rowMargins + 2 * kMarginCodes * stride : nullptr;
    const ContinuousOnePassCells pass{cells,
                                      scratch.squares,
                                      shift,
                                      block.subjects(),
                                      derived,
                                      scale,
                                      derived != 0 ? scale + stride : nullptr};
    const std::uint64_t exact = continuousOneCellScreenOfLanes(set, pass, options, floor, out);

    // The exact computation a vector of lanes at a time: its lanes all get their exact values.
    const std::size_t width = lanes == 1 ? 1 : continuousLaneVector(set);
    std::size_t exactLanes = 0;
    bool listed = false;
    lanes::ContinuousLaneCells& summaries = scratch.exact;
    for (std::size_t first = 0; first < lanes; first += width) {
        const std::size_t end = std::min(first + width, lanes);
        const std::uint64_t groupBits = ((std::uint64_t{1} << (end - first)) - 1) << first;
        if ((exact & groupBits) == 0) continue;
        if (!listed) {
            listed = true;
            if (derived == 0) {
                // The one pass read every cell: its lists and exact sums serve.
                summaries.cells = scratch.read.cells;
                std::copy(scratch.sum, scratch.sum + all.count * stride, summaries.sum);
                std::copy(scratch.average, scratch.average + all.count * stride, summaries.average);
            } else {
                scratch.allRows.resize(block.subjects() + lanes::kCellListSlack);
                std::uint32_t* allBuffer = scratch.allRows.data();
                lanes::runVersion<ListCells>(set, block.rows(), all, allBuffer, summaries.cells);
            }
        }
        // The whole vector: the stride holds it.
        const std::size_t vectorEnd = first + width;
        const bool sumsKnown = derived == 0;
        lanes::runVersion<ExactPass>(set, block.rows(), first, vectorEnd, sumsKnown, summaries);
        const ContinuousLaneSummaries group{all.count,
                                            end - first,
                                            stride,
                                            n,
                                            summaries.sum + first,
                                            summaries.average + first,
                                            summaries.varnum + first};
        continuousOneCellStatisticOfLanes(set, group, options, out + first);
        exactLanes += end - first;
    }
    if (tally != nullptr) {
        tally->exact += exactLanes;
        tally->settled += lanes - exactLanes;
        for (std::size_t k = 0; k < layout.readBits.count; ++k) {
            tally->subjectsRead += scratch.read.cells.n[k];
        }
        for (std::size_t c = 0; c < all.count; ++c) tally->subjectsInCells += n[c];
    }
    return true;
}

}  // namespace zovek
