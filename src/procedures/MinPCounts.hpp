// The sorted walk of the step-down minP counts: for one candidate, the count of every data set
// (each permutation and the observed data) is the number of its statistics that reach the
// statistic of that data set, and each data set keeps its smallest count over the candidates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "procedures/ResultRecords.hpp"

namespace zovek {

/// `test_vect` holds one candidate's statistic on every data set, with the data set index in
/// `i`; it is sorted by decreasing statistic here. Calls `visit(set, count)` for every data set
/// but the one sorted last, whose count is all the data sets. Equal statistics share the count
/// of the last of their run; a NaN equals nothing.
template <class Visit>
void forEachDataSetCount(std::vector<TestStat1DObject>& test_vect, Visit&& visit) {
    std::sort(test_vect.begin(), test_vect.end(), compareTestStatObjects<TestStat1DObject>);
    const std::size_t last = test_vect.size() - 1;
    PermutationCount current_index = static_cast<PermutationCount>(last + 1);
    for (std::size_t s = last; s-- > 0;) {
        if (!(test_vect[s].testStatValue == test_vect[s + 1].testStatValue)) {
            current_index = static_cast<PermutationCount>(s + 1);
        }
        visit(test_vect[s].i, current_index);
    }
}

/// Lowers `q_vect`[k] to the count of data set k in `test_vect` where smaller.
void lowerDataSetMinima(std::vector<TestStat1DObject>& test_vect,
                        std::vector<PermutationCount>& q_vect);

/// The data sets whose smallest count is at most `value`.
PermutationCount dataSetsAtMost(const std::vector<PermutationCount>& q_vect,
                                PermutationCount value);

}  // namespace zovek
