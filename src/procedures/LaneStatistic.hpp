// The statistic of a candidate on a block of trait vectors at once, one lane per vector (the
// observed trait, a permutation of it): the block kernel of the trait type where it covers the
// candidate, otherwise the statistic called on each lane. Both give the same bits. Without its
// kernel (the straightforward engine) every lane calls the statistic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/StatisticSelection.hpp"
#include "stats/engine/binary/BinaryBlockKernel.hpp"
#include "stats/engine/continuous/ContinuousBlockKernel.hpp"
#include "stats/engine/multi/MultiBlockKernel.hpp"
#include "stats/engine/survival/SurvivalBlockKernel.hpp"

namespace zovek {

/// Most lanes of a block.
constexpr std::size_t kMaxBlockLanes = 64;

/// The lanes of the fast engine's blocks: `laneBlockParam` within 1 .. kMaxBlockLanes.
inline std::size_t blockLanesOfRun() {
    return std::clamp<std::size_t>(settings.laneBlockParam, 1, kMaxBlockLanes);
}

template <class KernelType, class BlockType>
struct KernelWithBlock {
    using Kernel = KernelType;
    using Block = BlockType;
};

/// The block kernel of a trait type and its layout of a block.
template <class Trait>
struct BlockKernelOf;
template <>
struct BlockKernelOf<BinaryTrait> : KernelWithBlock<BinaryBlockKernel, BinaryTraitBlock> {};
template <>
struct BlockKernelOf<ContinuousTrait>
    : KernelWithBlock<ContinuousBlockKernel, ContinuousTraitBlock> {};
template <>
struct BlockKernelOf<SurvivalTrait> : KernelWithBlock<SurvivalBlockKernel, SurvivalTraitBlock> {};
template <>
struct BlockKernelOf<MultiTrait> : KernelWithBlock<MultiBlockKernel, MultiTraitBlock> {};

/// Whether `Kernel` evaluates main-effect adjusted pairs.
template <class Kernel, class = void>
struct KernelAdjusts : std::false_type {};
template <class Kernel>
struct KernelAdjusts<Kernel, std::void_t<decltype(&Kernel::adjustedPair)>> : std::true_type {};

/// Whether `Kernel` evaluates pairs above a floor per lane.
template <class Kernel, class = void>
struct KernelHasFloors : std::false_type {};
template <class Kernel>
struct KernelHasFloors<Kernel, std::void_t<decltype(&Kernel::pairAbove)>> : std::true_type {};

/// Whether the values `Kernel` gives single markers read the lanes of a block.
template <class Kernel, class = void>
struct KernelMarkersReadLanes : std::true_type {};
template <class Kernel>
struct KernelMarkersReadLanes<Kernel, std::void_t<decltype(Kernel::kMarkersReadLanes)>>
    : std::bool_constant<Kernel::kMarkersReadLanes> {};

/// The trait vectors of one block: what each lane's statistic reads, and the kernel's layout of
/// the same vectors.
template <class Trait>
class LaneBlock {
    using Layout = typename BlockKernelOf<Trait>::Block;

  public:
    /// `lanes` (1 to kMaxBlockLanes) lanes of `subjects` subjects.
    LaneBlock(std::size_t subjects, std::size_t lanes)
        : copies_(lanes), lanes_(lanes, nullptr), layout_(subjects, lanes) {}

    std::size_t lanes() const { return lanes_.size(); }

    /// Sets `lane` to a copy of `trait`. The layout is given the block's own copy, which lasts
    /// as long as the block, so that a layout may refer to it rather than copy it again.
    void copyLane(std::size_t lane, const Trait& trait) {
        copies_[lane] = trait;
        lanes_[lane] = &copies_[lane];
        layout_.setLane(lane, copies_[lane]);
    }
    /// Sets `lane` to `trait` itself, which must outlive the block.
    void referLane(std::size_t lane, const Trait& trait) {
        lanes_[lane] = &trait;
        layout_.setLane(lane, trait);
    }

    const Trait& trait(std::size_t lane) const { return *lanes_[lane]; }
    const Layout& layout() const { return layout_; }

  private:
    std::vector<Trait> copies_;
    std::vector<const Trait*> lanes_;
    Layout layout_;
};

/// The statistic of the run settings on every lane of a block. Const and safe to share between
/// threads: the kernels and statistics keep their scratch per thread.
template <class Trait>
class LaneStatistic {
    using Kernel = typename BlockKernelOf<Trait>::Kernel;

  public:
    /// With `engine` straightforward no kernel is built and every lane calls the statistic.
    explicit LaneStatistic(PairAdjustment adjustment, EngineOption engine = EngineOption::Fast)
        : statistic_(adjustment) {
        if (engine == EngineOption::Fast) kernel_.emplace(tables);
    }

    /// Whether the values of candidates of type `Candidate` read the lanes of a block: where
    /// they do not, a block needs no copies of its permutations.
    template <class Candidate>
    static constexpr bool readsLanes() {
        return !std::is_same_v<Candidate, Marker> || KernelMarkersReadLanes<Kernel>::value;
    }

    /// `out[lane]` for every lane of `block`.
    void evaluate(const LaneBlock<Trait>& block, Marker m, double* out) const {
        if (kernel_ && kernel_->coversMarker(m.i)) {
            kernel_->marker(block.layout(), m.i, out);
            return;
        }
        for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
            out[lane] = statistic_(block.trait(lane), m);
        }
    }

    void evaluate(const LaneBlock<Trait>& block, MarkerPair p, double* out) const {
        const PairCall call = statistic_.callFor(p);
        if (kernel_ && kernel_->coversPair(p.i, p.j)) {
            if (!call.adjusted) {
                kernel_->pair(block.layout(), p.i, p.j, out);
                return;
            }
            if constexpr (KernelAdjusts<Kernel>::value) {
                kernel_->adjustedPair(block.layout(), p.i, p.j, call.adjustFirst, call.adjustSecond,
                                     out);
                return;
            }
        }
        for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
            out[lane] = statistic_(block.trait(lane), p, call);
        }
    }

    /// Whether `evaluateAbove` on candidates of type `Candidate` may read the floors: where it
    /// does not, it is `evaluate`, and a caller need not set them.
    template <class Candidate>
    static constexpr bool readsFloors() {
        return std::is_same_v<Candidate, MarkerPair> && KernelHasFloors<Kernel>::value;
    }

    /// `out[lane]` is the statistic wherever the statistic is above `floor[lane]`, elsewhere
    /// some value not above `floor[lane]`: all a running maximum that starts at or above the
    /// floor needs. Kernels without such an evaluation give every lane its statistic.
    template <class Candidate>
    void evaluateAbove(const LaneBlock<Trait>& block, const Candidate& c, const double* floor,
                       double* out) const {
        if constexpr (readsFloors<Candidate>()) {
            if (kernel_ && kernel_->coversPair(c.i, c.j) && !statistic_.callFor(c).adjusted) {
                kernel_->pairAbove(block.layout(), c.i, c.j, floor, out);
                return;
            }
        }
        evaluate(block, c, out);
    }

  private:
    CandidateStatistic<Trait> statistic_;
    std::optional<Kernel> kernel_;
};

}  // namespace zovek
