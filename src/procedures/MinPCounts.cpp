// Step-down minP: the sorted walk over one candidate's statistics.
#include "procedures/MinPCounts.hpp"

#include <algorithm>

namespace zovek {

void lowerDataSetMinima(std::vector<TestStat1DObject>& test_vect,
                        std::vector<PermutationCount>& q_vect) {
    std::sort(test_vect.begin(), test_vect.end(), compareTestStatObjects<TestStat1DObject>);
    // The last position always counts every data set and cannot lower its entry.
    const std::size_t last = test_vect.size() - 1;
    PermutationCount current_index = static_cast<PermutationCount>(last + 1);
    for (std::size_t s = last; s-- > 0;) {
        if (!(test_vect[s].testStatValue == test_vect[s + 1].testStatValue)) {
            current_index = static_cast<PermutationCount>(s + 1);
        }
        PermutationCount& minimum = q_vect[test_vect[s].i];
        if (current_index < minimum) minimum = current_index;
    }
}

PermutationCount dataSetsAtMost(const std::vector<PermutationCount>& q_vect,
                                PermutationCount value) {
    return static_cast<PermutationCount>(std::count_if(
        q_vect.begin(), q_vect.end(), [&](PermutationCount q) { return q <= value; }));
}

}  // namespace zovek
