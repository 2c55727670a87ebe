// Labels from prefix sums. The labelling walk of a cell c adds, for every run r of equal times
// with d events, o − d·f and w·f·(1 − f), where f = n_c / nt is the cell's share of the
// subjects at risk before the run and w = d·(nt − d) / (nt − 1). In real numbers these sums are
//   numZ = O − E,  E = Σ_r d·n_c / nt = Σ_{s in c} A(s),   A(s) = Σ_{r up to s's run} d / nt,
//   denZ = P − Q,  P = Σ_r w·n_c / nt = Σ_{s in c} A'(s),  A'(s) = Σ_{r up to s's run} w / nt,
//                  Q = Σ_r w·n_c² / nt² = Σ_{s in c} (2k(s) − 1)·B(s), B(s) = Σ w / nt²,
// O the events of the cell and k(s) the members of c from s on in time order (n_c² is the sum
// of the first n_c odd numbers, one per member still at risk). A, A' and B do not depend on the
// cell, so one pass over the lane's subjects gives the sums of every cell.
//
// The bound. With u = 2^-53, N the subjects and R <= N the runs: the walk rounds each term of
// numZ within 3.01·u·(o + d·f) and adds R of them, so it ends within (R + 4)·1.01·u·(O + E) of
// the real numZ; each term of denZ within (N + 7)·1.01·u of itself (1 − F loses up to
// f / (1 − f) < N ulps where f is near 1), so denZ ends within (2N + 8)·1.01·u·P. The prefix
// sums here are sums of at most 2N + 6 rounded non-negative terms: E, P and Q lie within
// (2N + 10)·1.01·u of their real values, numZ and denZ within that times O + E and P + Q plus
// one rounding of the difference. Both errors together stay below g·(O + 2E) and
// 2g·(P + Q), g = (8N + 64)·u, plus four ulps of the difference; the statistic numZ² / denZ
// adds three roundings, taken as sixteen.
#include "stats/engine/survival/SurvivalLabelBounds.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zovek {
namespace {

constexpr double kUnit = 0x1p-53;

/// 1 / n for n = 0 .. count (0 for n = 0), kept for the thread's later calls.
const double* reciprocals(std::size_t count) {
    thread_local std::vector<double> table;
    if (table.size() <= count) {
        std::size_t n = table.size();
        table.resize(count + 1);
        for (; n <= count; ++n) table[n] = n == 0 ? 0.0 : 1.0 / static_cast<double>(n);
    }
    return table.data();
}

/// The cells of a lane and one more, where the subjects in no cell leave their sums.
constexpr std::size_t kCellSlots = kMaxLaneCells + 1;

/// Two doubles added or stored as one.
using DoublePair = double __attribute__((vector_size(16)));

/// The prefix sums of the cells of one lane, per cell the pairs (numZ, P) and (Q, 2k − 1) with
/// k its members still at risk, numZ being the events less E: each pair is read and written
/// whole, so that every read of a sum finds the last store of it in one piece, two stores a
/// subject.
struct CellSums {
    DoublePair numZShare[kCellSlots];
    DoublePair squareOdd[kCellSlots];
};

/// Adds a member at a run of prefix sum B = `square` to the pair (Q, 2k − 1).
inline DoublePair addedSquare(DoublePair squareOdd, double square) {
    return squareOdd + DoublePair{squareOdd[1] * square, -2.0};
}

/// Lanes walked side by side: their sums are apart, so each lane's additions overlap the
/// others' rather than wait for their own.
constexpr std::size_t kLanesPerPass = 4;

/// The slot of a cell code's cell and its event (0 or 1).
inline std::uint32_t slotOf(std::uint32_t code) {
    const std::uint32_t cell = code & ~kLaneEvent;
    return cell == kNoLaneCell ? kMaxLaneCells : cell;
}
inline double eventOf(std::uint32_t code) { return static_cast<double>(code >> 31); }

/// Adds the member of cell `slot` at a run whose prefix sums are A = `expected`, A' = `share`
/// and B = `square`, with or without an event.
inline void addMember(CellSums& s, std::uint32_t slot, double event, double expected, double share,
                      double square) {
    s.numZShare[slot] += DoublePair{event - expected, share};
    s.squareOdd[slot] = addedSquare(s.squareOdd[slot], square);
}

/// A lane's prefix sums at the current run and its subjects at risk.
struct RunSums {
    double expected = 0.0;
    double share = 0.0;
    double square = 0.0;
    std::uint64_t nt = 0;
};

/// The weight w of a run with `d` events among `nt` subjects at risk.
inline double runWeight(std::uint64_t d, std::uint64_t nt) {
    return d <= 1
               ? 1.0
               : static_cast<double>(d) * static_cast<double>(nt - d) / static_cast<double>(nt - 1);
}

/// Adds run [p, end) of several subjects of the lane whose entries are `entry`.
void addTiedRun(const std::uint32_t* entry, const std::uint32_t* code, const double* reciprocal,
                std::size_t p, std::size_t end, RunSums& run, CellSums& sums) {
    std::uint64_t d = 0;
    std::uint64_t members = 0;
    for (std::size_t q = p; q < end; ++q) {
        const std::uint32_t c = code[entry[q * kSurvivalLaneGroup]];
        if (slotOf(c) == kMaxLaneCells) continue;
        ++members;
        d += c >> 31;
    }
    if (d > 0) {
        const double share = reciprocal[run.nt];
        const double dd = static_cast<double>(d);
        const double w = runWeight(d, run.nt);
        run.expected += dd * share;
        run.share += w * share;
        run.square += w * share * share;
    }
    for (std::size_t q = p; q < end; ++q) {
        const std::uint32_t c = code[entry[q * kSurvivalLaneGroup]];
        addMember(sums, slotOf(c), eventOf(c), run.expected, run.share, run.square);
    }
    run.nt -= members;
}

/// Walks `Count` lanes, whose entries are `entry`, over every run of `order`; ends with each
/// lane's last prefix sums in `run`.
template <std::size_t Count>
void walkPrefixSums(const SurvivalLaneOrder& order, const SurvivalLaneCells& cells,
                    const double* reciprocal, const std::uint32_t* const* entry, RunSums* run,
                    CellSums* sums) {
    const std::uint32_t* code = cells.cellCode;
    double expected[Count];
    double share[Count];
    double square[Count];
    std::uint64_t nt[Count];
    for (std::size_t l = 0; l < Count; ++l) {
        expected[l] = share[l] = square[l] = 0.0;
        nt[l] = cells.subjects;
    }
    std::size_t p = 0;
    for (std::size_t r = 0; r < order.runs; ++r) {
        const std::size_t end = order.runEnd[r];
        if (end != p + 1) {
            for (std::size_t l = 0; l < Count; ++l) {
                RunSums lane{expected[l], share[l], square[l], nt[l]};
                addTiedRun(entry[l], code, reciprocal, p, end, lane, sums[l]);
                expected[l] = lane.expected;
                share[l] = lane.share;
                square[l] = lane.square;
                nt[l] = lane.nt;
            }
            p = end;
            continue;
        }
        // A single subject: its event, if any, is the run's one event.
#pragma GCC unroll 4
        for (std::size_t l = 0; l < Count; ++l) {
            const std::uint32_t c = code[entry[l][p * kSurvivalLaneGroup]];
            const std::uint32_t slot = slotOf(c);
            const double event = eventOf(c);
            const double added = reciprocal[nt[l]] * event;
            expected[l] += added;
            share[l] += added;
            square[l] += added * added;
            addMember(sums[l], slot, event, expected[l], share[l], square[l]);
            nt[l] -= slot != kMaxLaneCells;
        }
        p = end;
    }
    for (std::size_t l = 0; l < Count; ++l)
        run[l] = RunSums{expected[l], share[l], square[l], nt[l]};
}

/// `walkPrefixSums` of `count` (1 .. kLanesPerPass) lanes.
template <std::size_t Count = kLanesPerPass>
void walkLanes(std::size_t count, const SurvivalLaneOrder& order, const SurvivalLaneCells& cells,
               const double* reciprocal, const std::uint32_t* const* entry, RunSums* run,
               CellSums* sums) {
    if constexpr (Count > 1) {
        if (count < Count) {
            walkLanes<Count - 1>(count, order, cells, reciprocal, entry, run, sums);
            return;
        }
    }
    walkPrefixSums<Count>(order, cells, reciprocal, entry, run, sums);
}

/// Whether the walk labels cell `c` of sums `s` H (`high`) or L (`low`) or neither, decided
/// within the bound; false when the bound leaves it open. `bulk` bounds O + 2E.
bool decide(const CellSums& s, std::size_t c, double g, double bulk, double criticalValue,
            bool& high, bool& low) {
    high = low = false;
    const double numZ = s.numZShare[c][0];
    const double share = s.numZShare[c][1];
    const double square = s.squareOdd[c][0];
    const double denZ = share - square;
    const double errorZ = g * bulk + 4.0 * kUnit * std::fabs(numZ);
    const double errorV = 2.0 * g * (share + square) + 4.0 * kUnit * std::fabs(denZ);
    const double denHigh = denZ + errorV;
    const double denLow = denZ - errorV;
    // No variance for certain: the walk's denZ is at most 0.
    if (denHigh <= 0.0) return true;
    if (!(denLow > 0.0)) return false;
    const double numLow = numZ - errorZ;
    const double numHigh = numZ + errorZ;
    const double least = numLow > 0.0 ? numLow : numHigh < 0.0 ? -numHigh : 0.0;
    const double most = std::max(std::fabs(numLow), std::fabs(numHigh));
    const double chiLow = least * least / denHigh * (1.0 - 16.0 * kUnit);
    const double chiHigh = most * most / denLow * (1.0 + 16.0 * kUnit);
    // A statistic equal to the critical value is not significant.
    if (chiLow > criticalValue) {
        (numLow > 0.0 ? high : low) = true;
        return true;
    }
    return chiHigh <= criticalValue;
}

/// numZ and P of every cell and lane (cell c, lane l at c × stride + l) for a pair without
/// missing genotypes: the shared sums of the cell's subjects, one subject's lanes after another.
__attribute__((noinline)) void sumWholeSubjects(const SurvivalLaneOrder& order,
                                                const SurvivalLaneCells& cells, double* numZ,
                                                double* share) {
    const SurvivalWholeSums& whole = *order.whole;
    const std::size_t stride = whole.stride;
    std::fill(numZ, numZ + cells.cells * stride, 0.0);
    std::fill(share, share + cells.cells * stride, 0.0);
    for (std::size_t s = 0; s < order.positions; ++s) {
        const std::uint32_t cell = cells.cellCode[2 * s];
        const double* rowZ = whole.subjectNumZ.data() + s * stride;
        const double* rowP = whole.subjectShare.data() + s * stride;
        double* toZ = numZ + cell * stride;
        double* toP = share + cell * stride;
        for (std::size_t l = 0; l < stride; ++l) {
            toZ[l] += rowZ[l];
            toP[l] += rowP[l];
        }
    }
}

/// Q of the `count` lanes from `first` for a pair without missing genotypes, walked over the
/// shared B of every position, kLanesPerPass lanes side by side (the lanes beyond `count` walk
/// lane `first` again into sums nobody reads).
__attribute__((noinline)) void walkWholeSquares(const SurvivalLaneOrder& order,
                                                const SurvivalLaneCells& cells, std::size_t first,
                                                std::size_t count, CellSums* sums) {
    const std::size_t positions = order.positions;
    const std::uint32_t* code = cells.cellCode;
    const std::uint32_t* entry[kLanesPerPass];
    const double* square[kLanesPerPass];
    for (std::size_t l = 0; l < kLanesPerPass; ++l) {
        const std::size_t lane = first + (l < count ? l : 0);
        entry[l] = order.entry + laneEntryAt(positions, 0, lane);
        square[l] = order.whole->positionSquare.data() + lane * positions;
    }
    for (std::size_t p = 0; p < positions; ++p) {
#pragma GCC unroll 4
        for (std::size_t l = 0; l < kLanesPerPass; ++l) {
            const std::uint32_t cell = code[entry[l][p * kSurvivalLaneGroup]] & ~kLaneEvent;
            sums[l].squareOdd[cell] = addedSquare(sums[l].squareOdd[cell], square[l][p]);
        }
    }
}

}  // namespace

void makeWholeSums(const SurvivalLaneOrder& order, std::size_t stride, SurvivalWholeSums& whole) {
    const std::size_t positions = order.positions;
    const double* reciprocal = reciprocals(positions);
    whole.stride = stride;
    whole.subjectNumZ.assign((positions + 1) * stride, 0.0);
    whole.subjectShare.assign((positions + 1) * stride, 0.0);
    whole.positionSquare.assign(order.lanes * positions, 0.0);
    whole.lastExpected.assign(order.lanes, 0.0);
    for (std::size_t l = 0; l < order.lanes; ++l) {
        const std::uint32_t* entry = order.entry + laneEntryAt(positions, 0, l);
        double expected = 0.0;
        double share = 0.0;
        double square = 0.0;
        std::size_t p = 0;
        for (std::size_t r = 0; r < order.runs; ++r) {
            const std::size_t end = order.runEnd[r];
            std::uint64_t d = 0;
            for (std::size_t q = p; q < end; ++q) d += entry[q * kSurvivalLaneGroup] & 1;
            if (d > 0) {
                const std::uint64_t nt = positions - p;
                const double w = runWeight(d, nt);
                expected += static_cast<double>(d) * reciprocal[nt];
                share += w * reciprocal[nt];
                square += w * reciprocal[nt] * reciprocal[nt];
            }
            for (std::size_t q = p; q < end; ++q) {
                const std::uint32_t e = entry[q * kSurvivalLaneGroup];
                const std::size_t subject = e >> 1;
                whole.subjectNumZ[subject * stride + l] = static_cast<double>(e & 1) - expected;
                whole.subjectShare[subject * stride + l] = share;
                whole.positionSquare[l * positions + q] = square;
            }
            p = end;
        }
        whole.lastExpected[l] = expected;
    }
}

void boundedLaneLabels(const SurvivalLaneOrder& order, const SurvivalLaneCells& cells,
                       const SurvivalTestedCells& tested, double criticalValue, std::uint64_t* high,
                       std::uint64_t* low, std::uint64_t& open) {
    const double* reciprocal = reciprocals(cells.subjects);
    const double g = (8.0 * static_cast<double>(order.positions) + 64.0) * kUnit;
    CellSums sums[kLanesPerPass];
    RunSums run[kLanesPerPass];
    const std::uint32_t* entry[kLanesPerPass];
    open = 0;
    // Every subject in a cell: the walks are those every such pair shares.
    const bool whole = order.whole != nullptr && cells.subjects == order.positions;
    thread_local std::vector<double> wholeNumZ;
    thread_local std::vector<double> wholeShare;
    if (whole) {
        wholeNumZ.resize(cells.cells * order.whole->stride);
        wholeShare.resize(cells.cells * order.whole->stride);
        sumWholeSubjects(order, cells, wholeNumZ.data(), wholeShare.data());
    }
    for (std::size_t first = 0; first < order.lanes; first += kLanesPerPass) {
        const std::size_t count = std::min(kLanesPerPass, order.lanes - first);
        for (std::size_t l = 0; l < kLanesPerPass; ++l) {
            entry[l] = order.entry + laneEntryAt(order.positions, 0, first + (l < count ? l : 0));
            for (std::size_t c = 0; c < kCellSlots; ++c) {
                sums[l].numZShare[c] = DoublePair{};
                sums[l].squareOdd[c] = DoublePair{
                    0.0, c < cells.cells ? 2.0 * static_cast<double>(cells.size[c]) - 1.0 : 0.0};
            }
        }
        if (whole) {
            walkWholeSquares(order, cells, first, count, sums);
            for (std::size_t l = 0; l < count; ++l) {
                const std::size_t lane = first + l;
                run[l].expected = order.whole->lastExpected[lane];
                for (std::size_t c = 0; c < cells.cells; ++c) {
                    const std::size_t at = c * order.whole->stride + lane;
                    sums[l].numZShare[c] = DoublePair{wholeNumZ[at], wholeShare[at]};
                }
            }
        } else {
            walkLanes(count, order, cells, reciprocal, entry, run, sums);
        }
        for (std::size_t l = 0; l < count; ++l) {
            const std::size_t laneIndex = first + l;
            high[laneIndex] = low[laneIndex] = 0;
            for (std::size_t k = 0; k < tested.count; ++k) {
                const std::uint8_t c = tested.cell[k];
                // O <= the cell's size, and E <= its size times the last A.
                const double size = static_cast<double>(cells.size[c]);
                const double bulk = size + 2.0 * size * run[l].expected;
                bool isHigh = false;
                bool isLow = false;
                if (!decide(sums[l], c, g, bulk, criticalValue, isHigh, isLow)) {
                    open |= std::uint64_t{1} << laneIndex;
                    break;
                }
                high[laneIndex] |= static_cast<std::uint64_t>(isHigh) << c;
                low[laneIndex] |= static_cast<std::uint64_t>(isLow) << c;
            }
        }
    }
}

}  // namespace zovek
