// The continuous statistics of marker pairs on one trait vector, the observed trait of a scan:
// the cell summaries of consecutive second markers are formed together, one pair to a vector
// lane, walking the subjects of each code of the first marker in subject order; every lane
// adds the values of its cells in subject order (adding zero elsewhere, which changes no sum),
// as the statistic does, and the summaries go to the statistic's from-cells entry points, bit
// for bit the value `ContinuousTestStat` returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {

/// Built once per scan; afterwards const and safe to share between threads.
class ContinuousObservedPairs {
  public:
    /// The genotype columns of `tables` and `trait`, which must have their subjects.
    ContinuousObservedPairs(const InputTables& tables, const std::vector<double>& trait,
                            InstructionSet set = activeInstructionSet());

    /// False for a marker with more than three categories or a code outside them.
    bool covers(std::uint64_t i) const { return dims_[i] != 0; }

    /// out[k] = `computeContinuous2DTestStat` of the pair (`i`, js[k]) on the trait, for
    /// k < `count`; every marker covered.
    void pairs(std::uint64_t i, const std::uint64_t* js, std::size_t count, double* out) const;
    /// `computeContinuous2DAdjust` of the pair (`i`, `j`) on the trait.
    double adjustedPair(std::uint64_t i, std::uint64_t j, bool adjustFirst,
                        bool adjustSecond) const;

    /// Code of a missing genotype in `codes`.
    static constexpr std::uint8_t kMissing = 0xFF;
    /// What the lane versions read: the subjects of each code of the first marker in order
    /// with their trait values, and every subject's codes of all markers side by side.
    struct Walk {
        const std::uint32_t* subjects[3];
        const double* values[3];
        std::size_t sizes[3];
        const std::uint8_t* codes;  ///< subject s, lane k at s × stride + k
        std::size_t stride;
    };

  private:
    const std::vector<double>& trait_;
    const InputTables& tables_;
    InstructionSet set_;
    std::uint64_t stamp_;
    std::size_t subjects_ = 0;
    std::vector<std::uint16_t> dims_;  ///< 0 for a marker not covered
    std::vector<std::uint8_t> codes_;  ///< in blocks of markers, see the source
};

}  // namespace zovek
