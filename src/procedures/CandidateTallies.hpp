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
        : leading_(std::min(leading, dataSets)),
          complete_(leading_ == dataSets),
          observed_(capacity),
          count_(capacity),
          filled_(capacity),
          sawNaN_(capacity),
          values_(capacity * leading_),
          sets_(capacity * leading_) {}

    std::size_t capacity() const { return observed_.size(); }

    /// The largest count that `forEachLeadingCount` reports for every data set that has it:
    /// all of them when every statistic is kept, otherwise one less than the kept statistics
    /// (the last run of kept equal statistics may continue among those not kept).
    PermutationCount exactUpTo() const {
        return static_cast<PermutationCount>(complete_ ? leading_ : leading_ - 1);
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
    template <class Visit>
    void forEachLeadingCount(std::size_t g, Visit&& visit) const {
        const double* values = values_.data() + g * leading_;
        const DataSet* sets = sets_.data() + g * leading_;
        const std::size_t filled = filled_[g];
        const PermutationCount limit = exactUpTo();
        PermutationCount current_index = static_cast<PermutationCount>(filled);
        for (std::size_t s = filled; s-- > 0;) {
            if (s + 1 < filled && values[s] != values[s + 1]) {
                current_index = static_cast<PermutationCount>(s + 1);
            }
            if (current_index <= limit) visit(sets[s], current_index);
        }
    }

  private:
    /// Keeps the `leading_` largest statistics of candidate `g`, largest first. Which of several
    /// equal statistics at the end stays does not matter: none of them gets a count.
    void keepLeading(std::size_t g, const double* out, const DataSet* sets, std::size_t lanes) {
        double* values = values_.data() + g * leading_;
        DataSet* kept = sets_.data() + g * leading_;
        std::size_t filled = filled_[g];
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const double value = out[lane];
            std::size_t s;
            if (filled < leading_) {
                s = filled++;
            } else if (value > values[leading_ - 1]) {
                s = leading_ - 1;
            } else {
                continue;
            }
            for (; s > 0 && values[s - 1] < value; --s) {
                values[s] = values[s - 1];
                kept[s] = kept[s - 1];
            }
            values[s] = value;
            kept[s] = sets[lane];
        }
        filled_[g] = static_cast<std::uint32_t>(filled);
    }

    std::size_t leading_;
    bool complete_;
    std::vector<double> observed_;
    std::vector<PermutationCount> count_;
    std::vector<std::uint32_t> filled_;
    std::vector<std::uint8_t> sawNaN_;
    std::vector<double> values_;
    std::vector<DataSet> sets_;
};

}  // namespace zovek
