// The survival pair statistic ("HLO-MODE", one cell at a time) on every lane of a block at once,
// several lanes to a vector of doubles: the lanes are permutations of one table, so their time
// orders share the runs of tied times and one walk over the positions serves all of them. The
// cells' labels come from bounded prefix sums (SurvivalLabelBounds.hpp); the walks make only the
// labels the bound leaves open and the final contrast of the lanes that have one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/RunSettings.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {

/// Most cells the lane walks handle: the cells of a lane's groups are the bits of a 32-bit word.
constexpr std::size_t kMaxLaneCells = 31;
/// The bit of a cell code that marks an observed event.
constexpr std::uint32_t kLaneEvent = std::uint32_t{1} << 31;
/// The cell index of a subject in no cell of a pair.
constexpr std::uint32_t kNoLaneCell = 63;

/// The time-order entry of a subject: twice its index, plus one for an observed event.
inline std::uint32_t laneEntry(std::uint32_t subject, bool event) { return 2 * subject + event; }

/// Most lanes of a walk: the lanes with an event in a run are the bits of a 64-bit word.
constexpr std::size_t kMaxSurvivalLanes = 64;

/// Lanes whose time orders lie side by side in a `SurvivalLaneOrder`: the widest vector's.
constexpr std::size_t kSurvivalLaneGroup = 8;

struct SurvivalWholeSums;

/// The time orders of a block whose lanes share their runs of tied times, in groups of
/// kSurvivalLaneGroup lanes: position p of lane l at `laneEntryAt(positions, p, l)`, so that a
/// vector of lanes walking the positions reads memory in order. Lanes are padded to whole
/// groups with subject `positions` (which belongs to no cell).
struct SurvivalLaneOrder {
    std::size_t positions = 0;
    std::size_t lanes = 0;
    const std::uint32_t* entry = nullptr;  ///< `laneEntry` of the subject there
    std::size_t runs = 0;
    const std::uint32_t* runEnd = nullptr;         ///< end position of each run of equal times
    const std::uint64_t* runEventLanes = nullptr;  ///< bit l: lane l has an event in the run
    /// The lanes' prefix sums over all subjects (see SurvivalLabelBounds.hpp), if made.
    const SurvivalWholeSums* whole = nullptr;
};

/// Where position p of lane l lies among the entries of a `SurvivalLaneOrder`.
inline std::size_t laneEntryAt(std::size_t positions, std::size_t p, std::size_t l) {
    return (l / kSurvivalLaneGroup * positions + p) * kSurvivalLaneGroup + l % kSurvivalLaneGroup;
}

/// The cells of one marker pair, the same for every lane.
struct SurvivalLaneCells {
    std::size_t cells = 0;  ///< at most kMaxLaneCells
    /// Per `laneEntry` (subjects `positions` + 1): the cell index (kNoLaneCell if in no cell),
    /// with kLaneEvent for an event of a subject in a cell.
    const std::uint32_t* cellCode = nullptr;
    const std::uint64_t* size = nullptr;  ///< subjects per cell
    std::uint64_t subjects = 0;           ///< subjects in some cell (N)
};

/// The run settings the statistic depends on.
struct SurvivalLaneOptions {
    std::uint64_t minGroupSize = 0;
    double criticalValue = 0.0;  ///< chi-square, one degree of freedom, at the run's p-value
    AnalysisOption analysis = AnalysisOption::Unset;  ///< the final contrast
};

/// out[i] = atRisk[i] / nt[i] for whole numbers 0 <= atRisk[i] <= nt[i] < 2^31, as the walks of
/// version `set` compute these quotients: always the correctly rounded quotient.
void survivalSharesAtRisk(InstructionSet set, const double* atRisk, const double* nt,
                          std::size_t count, double* out);

/// out[lane], lane < order.lanes: the pair statistic of each lane, bit for bit that of the
/// lane's own trait vector.
void survivalPairOfLanes(InstructionSet set, const SurvivalLaneOrder& order,
                         const SurvivalLaneCells& cells, const SurvivalLaneOptions& options,
                         double* out);

}  // namespace zovek
