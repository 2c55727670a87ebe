// Grouping of the subjects by stratum.
#include "app/SubjectStrata.hpp"

#include <unordered_map>

namespace zovek {

// A counting sort: the first pass numbers and counts the strata, the second places the subjects.
// Strata 7, 3, 7 give sizes 2, 1, starts 0, 2, 3 and members 0, 2, 1.
SubjectStrata::SubjectStrata(const std::vector<std::uint32_t>& stratumOfSubject) {
    std::unordered_map<std::uint32_t, std::size_t> order;  // stratum -> place of first appearance
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> placeOfSubject(stratumOfSubject.size());
    for (std::size_t subject = 0; subject < stratumOfSubject.size(); ++subject) {
        const auto [known, added] = order.emplace(stratumOfSubject[subject], sizes.size());
        if (added) sizes.push_back(0);
        placeOfSubject[subject] = known->second;
        ++sizes[known->second];
    }
    starts_.assign(sizes.size() + 1, 0);
    for (std::size_t s = 0; s < sizes.size(); ++s) starts_[s + 1] = starts_[s] + sizes[s];
    members_.resize(stratumOfSubject.size());
    // A copy of the starts serves as write positions, since `starts_` must stay intact; going
    // through the subjects in ascending order keeps table order within each stratum.
    std::vector<std::size_t> next(starts_.begin(), starts_.end() - 1);
    for (std::size_t subject = 0; subject < stratumOfSubject.size(); ++subject) {
        members_[next[placeOfSubject[subject]]++] = subject;
    }
}

}  // namespace zovek
