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

/// The prefix sums of one cell: its events O, E, P, Q and its members still at risk.
struct CellSums {
    double events = 0.0;
    double expected = 0.0;
    double share = 0.0;
    double square = 0.0;
    double atRisk = 0.0;
};

/// The prefix sums A, A' and B at the current run.
struct RunSums {
    double expected = 0.0;
    double share = 0.0;
    double square = 0.0;
};

inline void addMember(CellSums& s, const RunSums& run, bool event) {
    s.events += event ? 1.0 : 0.0;
    s.expected += run.expected;
    s.share += run.share;
    s.square += (2.0 * s.atRisk - 1.0) * run.square;
    s.atRisk -= 1.0;
}

/// Whether the walk labels the cell of sums `s` H (`high`) or L (`low`) or neither, decided
/// within the bound; false when the bound leaves it open.
bool decide(const CellSums& s, double g, double criticalValue, bool& high, bool& low) {
    high = low = false;
    const double numZ = s.events - s.expected;
    const double denZ = s.share - s.square;
    const double errorZ = g * (s.events + 2.0 * s.expected) + 4.0 * kUnit * std::fabs(numZ);
    const double errorV = 2.0 * g * (s.share + s.square) + 4.0 * kUnit * std::fabs(denZ);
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

}  // namespace

bool boundedLaneLabels(const SurvivalLaneOrder& order, const SurvivalLaneCells& cells,
                       const SurvivalTestedCells& tested, std::size_t lane, double criticalValue,
                       std::uint64_t& high, std::uint64_t& low) {
    CellSums sums[kMaxLaneCells];
    for (std::size_t c = 0; c < cells.cells; ++c) sums[c].atRisk = static_cast<double>(cells.size[c]);
    const double* reciprocal = reciprocals(cells.subjects);
    const std::uint32_t* entry = order.entry + laneEntryAt(order.positions, 0, lane);
    const std::uint32_t* code = cells.cellCode;
    const auto codeAt = [&](std::size_t p) { return code[entry[p * kSurvivalLaneGroup]]; };

    RunSums run;
    std::uint64_t nt = cells.subjects;
    std::size_t p = 0;
    for (std::size_t r = 0; r < order.runs; ++r) {
        const std::size_t end = order.runEnd[r];
        if (end == p + 1) {
            const std::uint32_t c = codeAt(p);
            p = end;
            const std::uint32_t cell = c & ~kLaneEvent;
            if (cell == kNoLaneCell) continue;
            const bool event = (c & kLaneEvent) != 0;
            if (event) {
                const double share = reciprocal[nt];
                run.expected += share;
                run.share += share;
                run.square += share * share;
            }
            addMember(sums[cell], run, event);
            --nt;
            continue;
        }
        std::uint64_t d = 0;
        std::uint64_t members = 0;
        for (std::size_t q = p; q < end; ++q) {
            const std::uint32_t c = codeAt(q);
            if ((c & ~kLaneEvent) == kNoLaneCell) continue;
            ++members;
            d += (c & kLaneEvent) != 0;
        }
        if (d > 0) {
            const double share = reciprocal[nt];
            const double dd = static_cast<double>(d);
            const double w = d == 1 ? 1.0
                                    : dd * static_cast<double>(nt - d) /
                                          static_cast<double>(nt - 1);
            run.expected += dd * share;
            run.share += w * share;
            run.square += w * share * share;
        }
        for (std::size_t q = p; q < end; ++q) {
            const std::uint32_t c = codeAt(q);
            const std::uint32_t cell = c & ~kLaneEvent;
            if (cell != kNoLaneCell) addMember(sums[cell], run, (c & kLaneEvent) != 0);
        }
        nt -= members;
        p = end;
    }

    const double g = (8.0 * static_cast<double>(order.positions) + 64.0) * kUnit;
    high = low = 0;
    for (std::size_t k = 0; k < tested.count; ++k) {
        const std::uint8_t c = tested.cell[k];
        bool isHigh = false;
        bool isLow = false;
        if (!decide(sums[c], g, criticalValue, isHigh, isLow)) return false;
        high |= static_cast<std::uint64_t>(isHigh) << c;
        low |= static_cast<std::uint64_t>(isLow) << c;
    }
    return true;
}

}  // namespace zovek
