// Survival blocks: the lanes' trait vectors as set, and on demand their time orders side by side
// with the shared runs of equal times.
#include "stats/engine/survival/SurvivalTraitBlock.hpp"

#include <algorithm>

#include "app/ZovekError.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace zovek {
// Rounds the lanes up to whole groups of eight for the stride, so 10 lanes get a stride of 16.
// Every lane starts stale and points at one shared vector of default objects, so a lane that was
// never set still has an entry per subject when the orders are made.
SurvivalTraitBlock::SurvivalTraitBlock(std::size_t subjects, std::size_t lanes)
    : subjects_(subjects),
      stride_((lanes + kSurvivalLaneGroup - 1) / kSurvivalLaneGroup * kSurvivalLaneGroup),
      orders_(std::make_unique<TimeOrders>()) {
    if (lanes > kMaxLanes) {
        throw ZovekError("ERROR! A block of survival times holds at most 64 lanes");
    }
    // Time-order entries hold twice a subject's index plus its event flag in 32 bits.
    if (subjects >= kLaneEvent - 1) {
        throw ZovekError("ERROR! A block of survival times holds fewer than 2147483647 subjects");
    }
    orders_->unset.resize(subjects);
    orders_->stale.assign(lanes, 1);
    traits_.assign(lanes, &orders_->unset);
}

// Keeps a pointer to `trait`, not a copy: the vector must stay alive and unchanged while the block
// is in use, since a later change of lane 0 reads every lane's times again. Takes no lock, so no
// other thread may be using the orders meanwhile.
void SurvivalTraitBlock::setLane(std::size_t lane, const std::vector<SurvivalObject>& trait) {
    if (trait.size() != subjects_) {
        throw ZovekError("ERROR! A survival trait vector does not hold one time per subject");
    }
    traits_[lane] = &trait;
    orders_->stale[lane] = 1;
    orders_->made.store(false, std::memory_order_relaxed);
}

const std::vector<std::uint32_t>& SurvivalTraitBlock::timeOrder(std::size_t lane) const {
    return ordered().orders[lane];
}

bool SurvivalTraitBlock::sharesTimes() const {
    const std::vector<char>& same = ordered().sameTimes;
    return std::all_of(same.begin(), same.end(), [](char lane) { return lane != 0; });
}

SurvivalLaneOrder SurvivalTraitBlock::laneOrder() const { return laneOrderOf(ordered()); }

// Takes `t` instead of calling ordered(), because orderLanes() calls this with the mutex held and
// would lock it twice. The result points into the vectors of `t` and holds until the next
// reordering.
SurvivalLaneOrder SurvivalTraitBlock::laneOrderOf(const TimeOrders& t) const {
    SurvivalLaneOrder order;
    order.positions = subjects_;
    order.lanes = lanes();
    order.entry = t.entryAt.data();
    order.runs = t.runEnd.size();
    order.runEnd = t.runEnd.data();
    order.runEventLanes = t.runEventLanes.data();
    order.whole = t.whole.stride != 0 ? &t.whole : nullptr;
    return order;
}

// Makes the orders on first use after a setLane(). The acquire load pairs with the release store,
// so a thread that sees `made` also sees the finished vectors; the second check under the lock
// stops waiting threads from repeating the work.
const SurvivalTraitBlock::TimeOrders& SurvivalTraitBlock::ordered() const {
    TimeOrders& t = *orders_;
    if (t.made.load(std::memory_order_acquire)) return t;
    const std::lock_guard<std::mutex> lock(t.making);
    if (!t.made.load(std::memory_order_relaxed)) {
        orderLanes(t);
        t.made.store(true, std::memory_order_release);
    }
    return t;
}

void SurvivalTraitBlock::orderLanes(TimeOrders& t) const {
    if (t.orders.empty()) {
        t.orders.resize(lanes());
        // The padding lanes hold the subject `subjects_`, which belongs to no cell.
        t.entryAt.assign(subjects_ * stride_,
                         laneEntry(static_cast<std::uint32_t>(subjects_), false));
        t.sameTimes.assign(lanes(), 1);
    }
    for (std::size_t lane = 0; lane < lanes(); ++lane) {
        if (t.stale[lane] == 0) continue;
        std::vector<std::uint32_t>& order = t.orders[lane];
        SurvivalTestStat::orderByTime(*traits_[lane], order);
        for (std::size_t p = 0; p < subjects_; ++p) {
            // The low bit is set for an uncensored subject: subject 5 with an event is stored as
            // 11.
            t.entryAt[laneEntryAt(subjects_, p, lane)] =
                laneEntry(order[p], !(*traits_[lane])[order[p]].censoring);
        }
    }
    // Read before the loop below clears the flags. A new lane 0 redefines the runs and zeroes
    // their event bits, so every lane must then be matched again, not just the stale ones.
    const bool firstChanged = t.stale[0] != 0;
    if (firstChanged) findRuns(t);
    for (std::size_t lane = 0; lane < lanes(); ++lane) {
        if (firstChanged || t.stale[lane] != 0) matchRuns(t, lane);
        t.stale[lane] = 0;
    }
    // Three doubles a subject and lane: beyond the limit the pairs walk their own sums instead.
    constexpr std::size_t kWholeSumsBytes = std::size_t{48} << 20;
    // With a stride of 64 this is 1536 bytes a subject, so the sums are made up to 32767 subjects.
    if (3 * sizeof(double) * (subjects_ + 1) * stride_ <= kWholeSumsBytes) {
        makeWholeSums(laneOrderOf(t), stride_, t.whole);
    } else {
        // A stride of 0 makes laneOrderOf() hand out a null `whole`.
        t.whole = SurvivalWholeSums{};
    }
}

void SurvivalTraitBlock::findRuns(TimeOrders& t) const {
    t.runEnd.clear();
    const std::vector<SurvivalObject>& trait = *traits_[0];
    const std::vector<std::uint32_t>& order = t.orders[0];
    for (std::size_t p = 1; p <= subjects_; ++p) {
        // The end of the order closes the last run: times 3, 3, 5 give the ends 2 and 3.
        if (p == subjects_ || !(trait[order[p]].time == trait[order[p - 1]].time)) {
            t.runEnd.push_back(static_cast<std::uint32_t>(p));
        }
    }
    t.runEventLanes.assign(t.runEnd.size(), 0);
}

// Compares the lane with lane 0 position by position in time order; equal times throughout mean
// equal runs. The scan goes on after a mismatch.
void SurvivalTraitBlock::matchRuns(TimeOrders& t, std::size_t lane) const {
    const std::vector<SurvivalObject>& first = *traits_[0];
    const std::vector<SurvivalObject>& trait = *traits_[lane];
    const std::uint64_t bit = std::uint64_t{1} << lane;
    bool same = true;
    std::size_t begin = 0;
    for (std::size_t r = 0; r < t.runEnd.size(); ++r) {
        bool event = false;
        for (std::size_t p = begin; p < t.runEnd[r]; ++p) {
            same = same && trait[t.orders[lane][p]].time == first[t.orders[0][p]].time;
            event = event || (t.entryAt[laneEntryAt(subjects_, p, lane)] & 1) != 0;
        }
        // Clears the bit as well as setting it, since a replaced lane may have left its old bit
        // when lane 0 stayed the same.
        t.runEventLanes[r] = event ? t.runEventLanes[r] | bit : t.runEventLanes[r] & ~bit;
        begin = t.runEnd[r];
    }
    t.sameTimes[lane] = same;
}

}  // namespace zovek
