// The strata of the subjects ("--within"): the permutations move a subject's trait only among
// the subjects of its stratum. Strata are taken in order of first appearance among the subjects
// of the input tables, and each lists its subjects in table order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zovek {

class SubjectStrata {
  public:
    SubjectStrata() = default;
    /// The strata of subjects 0 .. N - 1, given the stratum of every subject numbered in any way.
    explicit SubjectStrata(const std::vector<std::uint32_t>& stratumOfSubject);

    /// True without strata: every subject is exchangeable with every other.
    bool empty() const { return starts_.empty(); }
    std::size_t subjectAmount() const { return members_.size(); }
    std::size_t strataAmount() const { return starts_.empty() ? 0 : starts_.size() - 1; }

    /// The subjects of stratum `s`, [membersBegin(s), membersEnd(s)), in table order.
    const std::size_t* membersBegin(std::size_t s) const { return members_.data() + starts_[s]; }
    const std::size_t* membersEnd(std::size_t s) const { return members_.data() + starts_[s + 1]; }

  private:
    std::vector<std::size_t> members_;  ///< the subjects, stratum after stratum
    std::vector<std::size_t> starts_;   ///< where each stratum starts in `members_`, and the end
};

}  // namespace zovek
