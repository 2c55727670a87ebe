// Step-down minP: the sorted walk over one candidate's statistics.
#include "procedures/MinPCounts.hpp"

namespace zovek {

void lowerDataSetMinima(std::vector<TestStat1DObject>& test_vect,
                        std::vector<PermutationCount>& q_vect) {
    // The walk leaves `test_vect` sorted by statistic, so the data set comes from `set`, not from
    // the position.
    forEachDataSetCount(test_vect, [&](std::uint64_t set, PermutationCount count) {
        PermutationCount& minimum = q_vect[set];
        if (count < minimum) minimum = count;
    });
}

PermutationCount dataSetsAtMost(const std::vector<PermutationCount>& q_vect,
                                PermutationCount value) {
    // `q_vect` is in data set order, not sorted, so all of it is read: minima 1, 4, 2 with `value`
    // 2 give 2.
    return static_cast<PermutationCount>(std::count_if(
        q_vect.begin(), q_vect.end(), [&](PermutationCount q) { return q <= value; }));
}

}  // namespace zovek
