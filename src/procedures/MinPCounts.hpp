// The sorted walk of the step-down minP counts: for one candidate, the count of every data set
// (each stored permutation and the observed data) is the number of its statistics that reach the
// statistic of that data set, and each data set keeps its smallest count over the candidates.
#pragma once

#include <vector>

#include "procedures/ResultRecords.hpp"

namespace zovek {

/// `test_vect` holds one candidate's statistic on every data set, with the data set index in
/// `i`; it is sorted by decreasing statistic here. Lowers `q_vect`[k] to the count of data set k
/// where smaller. Equal statistics share the count of the last of their run; a NaN equals
/// nothing.
void lowerDataSetMinima(std::vector<TestStat1DObject>& test_vect,
                        std::vector<PermutationCount>& q_vect);

/// The data sets whose smallest count is at most `value`.
PermutationCount dataSetsAtMost(const std::vector<PermutationCount>& q_vect,
                                PermutationCount value);

}  // namespace zovek
