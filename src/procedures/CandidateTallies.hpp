// What the minP and marginal passes keep of each candidate of a chunk while the data sets stream
// by block after block: the observed statistic and the marginal count, and, for the step-down
// counts, the largest statistics with their data sets. A data set's count for a candidate is the
// number of the candidate's statistics that reach its own, so a count up to t needs only the
// candidate's t + 1 largest statistics.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "procedures/PermutationReplay.hpp"
#include "procedures/ResultRecords.hpp"

namespace zovek {

class CandidateTallies {
  public:
    /// Room for `capacity` candidates, each keeping its `leading` largest statistics (none
    /// for the marginal counts alone, at most one per data set) of `dataSets` data sets.
    CandidateTallies(std::size_t capacity, std::size_t leading, std::size_t dataSets)
        : dataSets_(dataSets),
          leading_(std::min(leading, dataSets)),
          complete_(leading_ == dataSets),
          observed_(capacity),
          count_(capacity),
          filled_(capacity),
          sawNaN_(capacity),
          leaders_(capacity * leading_) {}

    std::size_t capacity() const { return observed_.size(); }

    /// From the next first block on, keeps at most `leading` statistics per candidate.
    void keepAtMost(std::size_t leading) {
        leading_ = std::min(leading_, leading);
        complete_ = leading_ == dataSets_;
    }

    /// The largest count that `forEachLeadingCount` reports for every data set that has it:
    /// all of them when every statistic is kept, otherwise one less than the kept statistics
    /// (the last run of kept equal statistics may continue among those not kept).
    PermutationCount exactUpTo() const {
        if (complete_) return static_cast<PermutationCount>(leading_);
        return static_cast<PermutationCount>(leading_ == 0 ? 0 : leading_ - 1);
    }

    /// Candidate `g`'s statistics `out` on the lanes of a block with data sets `sets`. The
    /// first block of the replay, whose lane 0 is the observed trait, comes first.
    void take(std::size_t g, const double* out, const DataSet* sets, std::size_t lanes,
              bool firstBlock) {
        if (firstBlock) {
            observed_[g] = out[0];
            count_[g] = 1;
            filled_[g] = 0;
            sawNaN_[g] = std::isnan(out[0]);
        }
        const double observed = observed_[g];
        PermutationCount reached = 0;
        bool nan = false;
        for (std::size_t lane = firstBlock ? 1 : 0; lane < lanes; ++lane) {
            // A NaN on either side does not count.
            reached += out[lane] >= observed;
            nan |= std::isnan(out[lane]);
        }
        count_[g] += reached;
        if (nan) sawNaN_[g] = 1;
        if (leading_ != 0 && !sawNaN_[g]) keepLeading(g, out, sets, lanes);
    }

    /// 1 + the permutations whose statistic reaches the observed one.
    PermutationCount marginalCount(std::size_t g) const { return count_[g]; }
    /// Whether a statistic of candidate `g` was NaN: its counts then follow the sorted walk of
    /// all its statistics, and its leading statistics are not kept.
    bool sawNaN(std::size_t g) const { return sawNaN_[g] != 0; }

    /// `visit(set, count)` for the data sets whose count for candidate `g` is at most
    /// `exactUpTo()`, with that count. Equal statistics share the count of the last of their run.
    /// Sorts the candidate's leading statistics; the next `take` of `g` starts them afresh.
    template <class Visit>
    void forEachLeadingCount(std::size_t g, Visit&& visit) {
        Leader* leaders = leaders_.data() + g * leading_;
        const std::size_t filled = filled_[g];
        std::sort(leaders, leaders + filled, LargestFirst{});
        const PermutationCount limit = exactUpTo();
        PermutationCount current_index = static_cast<PermutationCount>(filled);
        for (std::size_t s = filled; s-- > 0;) {
            if (s + 1 < filled && leaders[s].value != leaders[s + 1].value) {
                current_index = static_cast<PermutationCount>(s + 1);
            }
            if (current_index <= limit) visit(leaders[s].set, current_index);
        }
    }

  private:
    struct Leader {
        double value;
        DataSet set;
    };
    /// An object rather than a function, so that the heap and sort steps inline it.
    struct LargestFirst {
        bool operator()(const Leader& a, const Leader& b) const { return a.value > b.value; }
    };

    /// Keeps the `leading_` largest statistics of candidate `g` as a heap, the smallest on top.
    /// Which of several equal statistics at the end stays does not matter: none of them gets a
    /// count.
    void keepLeading(std::size_t g, const double* out, const DataSet* sets, std::size_t lanes) {
        Leader* heap = leaders_.data() + g * leading_;
        std::size_t filled = filled_[g];
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const double value = out[lane];
            if (filled < leading_) {
                heap[filled++] = Leader{value, sets[lane]};
                std::push_heap(heap, heap + filled, LargestFirst{});
            } else if (value > heap[0].value) {
                std::pop_heap(heap, heap + filled, LargestFirst{});
                heap[filled - 1] = Leader{value, sets[lane]};
                std::push_heap(heap, heap + filled, LargestFirst{});
            }
        }
        filled_[g] = static_cast<std::uint32_t>(filled);
    }

    std::size_t dataSets_;
    std::size_t leading_;
    bool complete_;
    std::vector<double> observed_;
    std::vector<PermutationCount> count_;
    std::vector<std::uint32_t> filled_;
    std::vector<std::uint8_t> sawNaN_;
    std::vector<Leader> leaders_;
};

}  // namespace zovek
