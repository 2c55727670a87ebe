// Survival blocks: the time orders of all lanes side by side with their shared runs of equal
// times, and the pair statistic on all lanes at once (or lane by lane where the lanes' times
// differ).
#include "stats/engine/survival/SurvivalBlockKernel.hpp"

#include <algorithm>
#include <array>

#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace zovek {
namespace {

/// Most lanes of a block: the lanes with events in a run are the bits of one word.
constexpr std::size_t kMaxLanes = 64;
/// Lanes per row are padded to a multiple of the widest vector (eight doubles).
constexpr std::size_t kLaneGroup = 8;

/// The cells of a pair for the lane walks: false when the pair has too many cells or a code
/// outside its marker's categories, which the lane walks leave to the statistic itself.
template <class Codes1, class Codes2>
bool formLaneCells(Codes1 snp1, Codes2 snp2, std::size_t n, std::uint16_t dim1, std::uint16_t dim2,
                   std::vector<std::uint32_t>& cellWord,
                   std::array<std::uint64_t, kMaxLaneCells>& size, SurvivalLaneCells& cells) {
    cells.cells = static_cast<std::size_t>(dim1) * dim2;
    if (cells.cells > kMaxLaneCells) return false;
    cellWord.resize(2 * (n + 1));
    size.fill(0);
    std::uint64_t subjects = 0;
    for (std::size_t s = 0; s < n; ++s) {
        const GenotypeCode a = snp1[s];
        const GenotypeCode b = snp2[s];
        if (a == kMissingGenotype || b == kMissingGenotype) {
            cellWord[2 * s] = 0;
            cellWord[2 * s + 1] = kLaneEvent;
            continue;
        }
        if (a < 0 || a >= dim1 || b < 0 || b >= dim2) return false;
        const auto cell = static_cast<std::size_t>(a * dim2 + b);
        cellWord[2 * s] = std::uint32_t{1} << cell;
        cellWord[2 * s + 1] = cellWord[2 * s] | kLaneEvent;
        ++size[cell];
        ++subjects;
    }
    // The subject that pads the lanes of a block belongs to no cell.
    cellWord[2 * n] = cellWord[2 * n + 1] = 0;
    cells.cellWord = cellWord.data();
    cells.size = size.data();
    cells.subjects = subjects;
    return true;
}

}  // namespace

SurvivalTraitBlock::SurvivalTraitBlock(std::size_t subjects, std::size_t lanes)
    : subjects_(subjects),
      stride_((lanes + kLaneGroup - 1) / kLaneGroup * kLaneGroup),
      traits_(lanes, std::vector<SurvivalObject>(subjects)),
      orders_(lanes, std::vector<std::uint32_t>(subjects)),
      entryAt_(subjects * stride_, laneEntry(static_cast<std::uint32_t>(subjects), false)),
      sameTimes_(lanes, 1) {
    if (lanes > kMaxLanes) {
        throw ZovekError("ERROR! A block of survival times holds at most 64 lanes");
    }
    // Time-order entries hold twice a subject's index plus its event flag in 32 bits.
    if (subjects >= kLaneEvent - 1) {
        throw ZovekError("ERROR! A block of survival times holds fewer than 2147483647 subjects");
    }
    for (std::size_t lane = 0; lane < lanes; ++lane) setLane(lane, traits_[lane]);
}

void SurvivalTraitBlock::setLane(std::size_t lane, const std::vector<SurvivalObject>& trait) {
    if (trait.size() != subjects_) {
        throw ZovekError("ERROR! A survival trait vector does not hold one time per subject");
    }
    if (&trait != &traits_[lane]) traits_[lane] = trait;
    std::vector<std::uint32_t>& order = orders_[lane];
    SurvivalTestStat::orderByTime(traits_[lane], order);
    for (std::size_t p = 0; p < subjects_; ++p) {
        entryAt_[p * stride_ + lane] = laneEntry(order[p], !traits_[lane][order[p]].censoring);
    }
    if (lane != 0) {
        matchRuns(lane);
        return;
    }
    findRuns();
    for (std::size_t other = 0; other < lanes(); ++other) matchRuns(other);
}

void SurvivalTraitBlock::findRuns() {
    runEnd_.clear();
    const std::vector<SurvivalObject>& trait = traits_[0];
    const std::vector<std::uint32_t>& order = orders_[0];
    for (std::size_t p = 1; p <= subjects_; ++p) {
        if (p == subjects_ || !(trait[order[p]].time == trait[order[p - 1]].time)) {
            runEnd_.push_back(static_cast<std::uint32_t>(p));
        }
    }
    runEventLanes_.assign(runEnd_.size(), 0);
}

void SurvivalTraitBlock::matchRuns(std::size_t lane) {
    const std::vector<SurvivalObject>& first = traits_[0];
    const std::vector<SurvivalObject>& trait = traits_[lane];
    const std::uint64_t bit = std::uint64_t{1} << lane;
    bool same = true;
    std::size_t begin = 0;
    for (std::size_t r = 0; r < runEnd_.size(); ++r) {
        bool event = false;
        for (std::size_t p = begin; p < runEnd_[r]; ++p) {
            same = same && trait[orders_[lane][p]].time == first[orders_[0][p]].time;
            event = event || (entryAt_[p * stride_ + lane] & 1) != 0;
        }
        runEventLanes_[r] = event ? runEventLanes_[r] | bit : runEventLanes_[r] & ~bit;
        begin = runEnd_[r];
    }
    sameTimes_[lane] = same;
}

bool SurvivalTraitBlock::sharesTimes() const {
    return std::all_of(sameTimes_.begin(), sameTimes_.end(), [](char same) { return same != 0; });
}

SurvivalLaneOrder SurvivalTraitBlock::laneOrder() const {
    SurvivalLaneOrder order;
    order.positions = subjects_;
    order.lanes = lanes();
    order.stride = stride_;
    order.entry = entryAt_.data();
    order.runs = runEnd_.size();
    order.runEnd = runEnd_.data();
    order.runEventLanes = runEventLanes_.data();
    return order;
}

SurvivalBlockKernel::SurvivalBlockKernel(const InputTables& tables, InstructionSet set)
    : tables_(tables), set_(set) {}

void SurvivalBlockKernel::marker(const SurvivalTraitBlock& block, std::uint64_t i,
                                 double* out) const {
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = SurvivalTestStat::computeSurvival1DTestStat(
            block.trait(lane), tables_.snp_matrix[i], tables_.dimension_vect[i], false);
    }
}

void SurvivalBlockKernel::pair(const SurvivalTraitBlock& block, std::uint64_t i, std::uint64_t j,
                               double* out) const {
    const GenotypeColumnView snp1 = tables_.snp_matrix[i];
    const GenotypeColumnView snp2 = tables_.snp_matrix[j];
    const std::uint16_t dim1 = tables_.dimension_vect[i];
    const std::uint16_t dim2 = tables_.dimension_vect[j];
    if (block.sharesTimes() && snp1.size() == block.laneOrder().positions &&
        snp2.size() == snp1.size()) {
        thread_local std::vector<std::uint32_t> cellWord;
        thread_local std::array<std::uint64_t, kMaxLaneCells> size;
        SurvivalLaneCells cells;
        const bool formed = withCodes(snp1, snp2, [&](auto codes1, auto codes2) {
            return formLaneCells(codes1, codes2, snp1.size(), dim1, dim2, cellWord, size, cells);
        });
        if (formed) {
            SurvivalLaneOptions options;
            options.minGroupSize = settings.minGroupSizeParam;
            options.criticalValue = chiSquare1DfCriticalValue(settings.pvalParam);
            options.analysis = settings.analysisOption;
            survivalPairOfLanes(set_, block.laneOrder(), cells, options, out);
            return;
        }
    }
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = SurvivalTestStat::computeSurvival2DTestStatInTimeOrder(
            block.trait(lane), block.timeOrder(lane), snp1, snp2, dim1, dim2, false);
    }
}

}  // namespace zovek
