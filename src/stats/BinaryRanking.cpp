// The ranking walk of the binary statistics: a unit is a run of cells with equal ratios, so
// tied cells always share a label; the H set takes the top units, the L set the bottom units.
#include "stats/BinaryRanking.hpp"

#include <cstdint>

#include "stats/RatioIndexObject.hpp"

namespace zovek {
namespace {

// End (exclusive) of the unit that starts at `begin`: the run of cells with the ratio of
// `begin`, walking forward (step +1) or backward (step -1) towards `end`.
template <typename Record>
std::ptrdiff_t unitEnd(const Record* records, std::ptrdiff_t begin, std::ptrdiff_t end,
                       std::ptrdiff_t step) {
    std::ptrdiff_t k = begin;
    while (k != end && records[k].ratio == records[begin].ratio) k += step;
    return k;
}

// Walks units from one end of the ranked list: the first unit always, each further unit while
// its midpoint stays within the threshold (2 × threshold ≥ 2 × s + m). Returns the position
// just past the last cell taken, in the walking direction.
template <typename Record>
std::ptrdiff_t walkUnits(const Record* records, std::ptrdiff_t begin, std::ptrdiff_t end,
                         std::ptrdiff_t step, const BinaryCellCounts& cells, double threshold) {
    std::uint64_t taken = 0;
    std::ptrdiff_t k = begin;
    bool first = true;
    while (k != end) {
        const std::ptrdiff_t next = unitEnd(records, k, end, step);
        std::uint64_t unitSize = 0;
        for (std::ptrdiff_t r = k; r != next; r += step) {
            unitSize += cells.subjects(cellOf(records[r], cells.cols));
        }
        if (!first && !(2.0 * threshold >= static_cast<double>(2 * taken + unitSize))) break;
        taken += unitSize;
        k = next;
        first = false;
    }
    return k;
}

template <typename Record>
BinaryLabels labelByRanking(const BinaryCellCounts& cells, double targetParam) {
    BinaryLabels labels(cells.cellCount(), 'O');
    SmallBuffer<Record, kSmallCells> ratio_vect;
    for (std::uint16_t r = 0; r < cells.rows; ++r) {
        for (std::uint16_t c = 0; c < cells.cols; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r) * cells.cols + c;
            const std::uint64_t u = cells.unaffected_subjects[cell];
            const std::uint64_t f = cells.affected_subjects[cell];
            // A cell of affected subjects only outranks every other cell.
            if (u > 0) {
                ratio_vect.push_back(ratioIndexOfCell<Record>(
                    static_cast<double>(f) / static_cast<double>(u), cell, cells.cols));
            } else if (f > 0) {
                ratio_vect.push_back(ratioIndexOfCell<Record>(
                    static_cast<double>(cells.affected_amount), cell, cells.cols));
            }
        }
    }
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(ratio_vect.size());
    if (count == 0) return labels;
    Record* records = ratio_vect.data();
    sortByDescendingRatio(records, ratio_vect.size());
    if (records[0].ratio == records[count - 1].ratio) return labels;

    const double threshold = static_cast<double>(cells.subjectAmount()) * targetParam;
    const std::ptrdiff_t endOfH = walkUnits(records, 0, count, 1, cells, threshold);
    const std::ptrdiff_t startOfL = walkUnits(records, count - 1, -1, -1, cells, threshold) + 1;
    // Written H first, then L, so that a unit taken by both walks ends 'L'.
    for (std::ptrdiff_t k = 0; k < endOfH; ++k)
        labels[cellOf(records[k], cells.cols)] = 'H';
    for (std::ptrdiff_t k = startOfL; k < count; ++k)
        labels[cellOf(records[k], cells.cols)] = 'L';
    return labels;
}

}  // namespace

BinaryLabels labelByRanking1D(const BinaryCellCounts& cells, double targetParam) {
    return labelByRanking<RatioIndex1DObject>(cells, targetParam);
}

BinaryLabels labelByRanking2D(const BinaryCellCounts& cells, double targetParam) {
    return labelByRanking<RatioIndex2DObject>(cells, targetParam);
}

}  // namespace zovek
