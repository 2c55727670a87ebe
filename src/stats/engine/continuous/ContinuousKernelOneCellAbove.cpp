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
    // The cells of the largest row but the corner (each a column less its cells read), and of
    // the missing genotypes of the second marker in that row, column by column.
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
/// vectors from `first` (or past the last lane walked): the sums and means of the non-empty
/// cells of `sums` (the others are known), then the squared deviations of every cell.
struct ExactPass {
    template <class Lanes>
    ZOVEK_ALWAYS_INLINE static void run(const LaneRows& rows, const std::size_t& first,
                                        const std::size_t& end, const lanes::CellRows& sums,
                                        lanes::ContinuousLaneCells& out) {
        const std::size_t stride = rows.stride();
        const std::size_t last = std::min(end, walkedLanes<Lanes>(rows));
        const lanes::CellRows& cells = out.cells;
        for (std::size_t c = 0; c < sums.count; ++c) {
            if (sums.n[c] == 0) continue;
            std::fill(out.sum + c * stride + first, out.sum + c * stride + last, 0.0);
        }
        const lanes::SumPass<Lanes> sumPass{rows, stride, 1, out.sum};
        lanes::walkCells<Lanes::kWalks, Lanes::kWidth, false>(sums, 0, sums.count, first, last, 1,
                                                              sumPass);
        for (std::size_t c = 0; c < sums.count; ++c) {
            const std::uint32_t n = sums.n[c];
            if (n == 0) continue;
            for (std::size_t k = c * stride + first; k < c * stride + last; ++k) {
                out.average[k] = out.sum[k] / static_cast<double>(n);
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
TableLayout layOut(const PairTable& table) {
    TableLayout layout;
    layout.readBits.words = table.words;
    if (table.rowMargins == nullptr || table.columnMargins == nullptr) {
        layout.rows = table.dim1;
        layout.columns = table.dim2;
        layout.largestRow = kMarginCodes;  // none
        layout.largestColumn = kMarginCodes;
    } else {
        layout.rows = table.dim1 + (table.rowBits[table.dim1] != nullptr ? 1 : 0);
        layout.columns = table.dim2 + (table.columnBits[table.dim2] != nullptr ? 1 : 0);
        layout.largestRow = static_cast<std::size_t>(
            std::max_element(table.rowCounts, table.rowCounts + table.dim1) - table.rowCounts);
        layout.largestColumn = static_cast<std::size_t>(
            std::max_element(table.columnCounts, table.columnCounts + table.dim2) -
            table.columnCounts);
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

/// out = from less, lane by lane and in turn, each of `count` summaries at `cells[k]` (sums, then
/// squares), and the subjects likewise.
struct Subtraction {
    const double* sum[kMarginCodes];
    const double* squares[kMarginCodes];
    std::uint32_t n[kMarginCodes];
    std::size_t count = 0;

    void add(const double* s, const double* q, std::uint32_t subjects) {
        sum[count] = s;
        squares[count] = q;
        n[count++] = subjects;
    }
    std::uint32_t run(const double* fromSum, const double* fromSquares, std::uint32_t from,
                      std::size_t stride, double* outSum, double* outSquares) const {
        std::copy(fromSum, fromSum + stride, outSum);
        std::copy(fromSquares, fromSquares + stride, outSquares);
        for (std::size_t k = 0; k < count; ++k) {
            for (std::size_t l = 0; l < stride; ++l) {
                outSum[l] = outSum[l] - sum[k][l];
                outSquares[l] = outSquares[l] - squares[k][l];
            }
            from -= n[k];
        }
        return from;
    }
};

/// The summaries and sizes of every statistic cell in the scratch and `n`: the cells read
/// copied, the others from the margins. Returns the derived cells as bits.
std::uint32_t assembleCells(const PairTable& table, const TableLayout& layout, std::size_t stride,
                            Scratch& scratch, std::uint32_t* n) {
    const OnePassCells& read = scratch.read;
    const std::size_t R = layout.largestRow;
    const std::size_t C = layout.largestColumn;
    const auto readSum = [&](std::size_t a, std::size_t b) {
        return read.sum + static_cast<std::size_t>(layout.read[a][b]) * stride;
    };
    const auto readSquares = [&](std::size_t a, std::size_t b) {
        return read.squares + static_cast<std::size_t>(layout.read[a][b]) * stride;
    };
    const auto readN = [&](std::size_t a, std::size_t b) {
        return read.cells.n[layout.read[a][b]];
    };
    if (R == kMarginCodes) {
        const std::size_t used = table.dim1 * table.dim2 * stride;
        std::copy(read.sum, read.sum + used, scratch.sum);
        std::copy(read.average, read.average + used, scratch.average);
        std::copy(read.squares, read.squares + used, scratch.squares);
        std::copy(read.cells.n, read.cells.n + table.dim1 * table.dim2, n);
        return 0;
    }
    const double* rowSum = table.rowMargins;
    const double* rowSquares = table.rowMargins + kMarginCodes * stride;
    const double* columnSum = table.columnMargins;
    const double* columnSquares = table.columnMargins + kMarginCodes * stride;
    // The cells of the largest row but the corner: a column less its cells read.
    std::uint32_t edgeN[kMarginCodes] = {};
    for (std::size_t b = 0; b < layout.columns; ++b) {
        if (b == C) continue;
        Subtraction column;
        for (std::size_t a = 0; a < layout.rows; ++a) {
            if (a != R) column.add(readSum(a, b), readSquares(a, b), readN(a, b));
        }
        edgeN[b] =
            column.run(columnSum + b * stride, columnSquares + b * stride, table.columnCounts[b],
                       stride, scratch.edgeSum + b * stride, scratch.edgeSquares + b * stride);
    }
    std::uint32_t derived = 0;
    for (std::size_t a = 0; a < table.dim1; ++a) {
        for (std::size_t b = 0; b < table.dim2; ++b) {
            const std::size_t c = a * table.dim2 + b;
            double* sum = scratch.sum + c * stride;
            double* squares = scratch.squares + c * stride;
            if (layout.read[a][b] != TableLayout::kDerived) {
                std::copy(readSum(a, b), readSum(a, b) + stride, sum);
                std::copy(readSquares(a, b), readSquares(a, b) + stride, squares);
                const double* average = read.average + (readSum(a, b) - read.sum);
                std::copy(average, average + stride, scratch.average + c * stride);
                n[c] = readN(a, b);
                continue;
            }
            derived |= std::uint32_t{1} << c;
            if (a == R && b != C) {
                std::copy(scratch.edgeSum + b * stride, scratch.edgeSum + (b + 1) * stride, sum);
                std::copy(scratch.edgeSquares + b * stride, scratch.edgeSquares + (b + 1) * stride,
                          squares);
                n[c] = edgeN[b];
                continue;
            }
            // A row less its other cells: those read, or for the corner those derived.
            Subtraction row;
            for (std::size_t other = 0; other < layout.columns; ++other) {
                if (other == C) continue;
                if (a == R) {
                    row.add(scratch.edgeSum + other * stride, scratch.edgeSquares + other * stride,
                            edgeN[other]);
                } else {
                    row.add(readSum(a, other), readSquares(a, other), readN(a, other));
                }
            }
            n[c] = row.run(rowSum + a * stride, rowSquares + a * stride, table.rowCounts[a], stride,
                           sum, squares);
        }
    }
    return derived;
}

/// The exact computation's lists of every statistic cell: those read from the one pass, the
/// derived ones listed now into `buffer`; `sums` the same with the cells read left empty (their
/// sums are known).
void listExactCells(InstructionSet set, const LaneRows& rows, const PairTable& table,
                    const TableLayout& layout, const lanes::CellRows& read, std::uint32_t derived,
                    std::uint32_t* buffer, lanes::CellRows& all, lanes::CellRows& sums) {
    const CellBits cells = statisticCells(table);
    CellBits derivedBits;
    derivedBits.words = cells.words;
    std::size_t at[kMaxBlockCells] = {};
    for (std::size_t c = 0; c < cells.count; ++c) {
        if ((derived >> c & 1U) == 0) continue;
        at[c] = derivedBits.count++;
        derivedBits.first[at[c]] = cells.first[c];
        derivedBits.second[at[c]] = cells.second[c];
    }
    lanes::CellRows listed;
    lanes::runVersion<ListCells>(set, rows, derivedBits, buffer, listed);
    all = lanes::CellRows{};
    all.count = cells.count;
    for (std::size_t c = 0; c < cells.count; ++c) {
        const bool isDerived = (derived >> c & 1U) != 0;
        const int k = layout.read[c / table.dim2][c % table.dim2];
        all.offsets[c] = isDerived ? listed.offsets[at[c]] : read.offsets[k];
        all.n[c] = isDerived ? listed.n[at[c]] : read.n[k];
        all.largestFirst[c] = static_cast<std::uint8_t>(c);
    }
    sums = all;
    for (std::size_t c = 0; c < cells.count; ++c) {
        if ((derived >> c & 1U) == 0) sums.n[c] = 0;
    }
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
    const std::size_t stride = block.rows().stride();
    const std::size_t lanes = block.lanes();
    const std::size_t count = table.dim1 * table.dim2;
    Scratch& scratch = scratchOfThisThread();
    const TableLayout layout = layOut(table);
    scratch.rows.resize(block.subjects() + lanes::kCellListSlack);
    const double shift = block.shift();
    std::uint32_t* buffer = scratch.rows.data();
    lanes::runVersion<OnePass>(set, block.rows(), layout.readBits, shift, buffer, scratch.read);
    std::uint32_t n[kMaxBlockCells] = {};
    const std::uint32_t derived = assembleCells(table, layout, stride, scratch, n);
    const ContinuousLaneSummaries cells{count,       lanes,           stride, n,
                                        scratch.sum, scratch.average, nullptr};
    if (!continuousOneCellLanesExact(cells)) return false;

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
    lanes::CellRows sums;
    for (std::size_t first = 0; first < lanes; first += width) {
        const std::size_t end = std::min(first + width, lanes);
        const std::uint64_t groupBits = ((std::uint64_t{1} << (end - first)) - 1) << first;
        if ((exact & groupBits) == 0) continue;
        if (!listed) {
            // The sums and means of the cells read are exact already.
            listed = true;
            scratch.allRows.resize(block.subjects() + lanes::kCellListSlack);
            listExactCells(set, block.rows(), table, layout, scratch.read.cells, derived,
                           scratch.allRows.data(), summaries.cells, sums);
            std::copy(scratch.sum, scratch.sum + count * stride, summaries.sum);
            std::copy(scratch.average, scratch.average + count * stride, summaries.average);
            for (std::size_t c = 0; c < count; ++c) {
                // Derived cells get their sums below, but for the empty ones: 0.
                if ((derived >> c & 1U) == 0) continue;
                std::fill(summaries.sum + c * stride, summaries.sum + (c + 1) * stride, 0.0);
                std::fill(summaries.average + c * stride, summaries.average + (c + 1) * stride,
                          0.0);
            }
        }
        // The whole vector: the stride holds it.
        const std::size_t vectorEnd = first + width;
        lanes::runVersion<ExactPass>(set, block.rows(), first, vectorEnd, sums, summaries);
        const ContinuousLaneSummaries group{count,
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
        for (std::size_t c = 0; c < count; ++c) tally->subjectsInCells += n[c];
    }
    return true;
}

}  // namespace zovek
