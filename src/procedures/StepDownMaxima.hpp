// One permutation of the step-down maxT counts: the permuted statistics of the kept ranks and the
// largest statistic of the candidates not kept become cumulative maxima from the bottom of the
// kept list upwards, and each kept record counts the permutation when its maximum reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "procedures/PermutationMaxima.hpp"

namespace zovek {

/// Turns the permuted statistics of the kept ranks into step-down maxima: the last rank takes
/// `current_max` (the largest statistic of the candidates not kept) when larger, then each rank
/// takes the larger of itself and the rank below. Expects at least one rank.
inline void foldStepDownMaxima(std::vector<double>& permut_top_values, double current_max) {
    const std::size_t last = permut_top_values.size() - 1;
    if (current_max > permut_top_values[last]) permut_top_values[last] = current_max;
    for (std::size_t x = last; x > 0; --x) {
        if (permut_top_values[x] > permut_top_values[x - 1]) {
            permut_top_values[x - 1] = permut_top_values[x];
        }
    }
}

/// One permutation's step-down maxima (`foldStepDownMaxima`), then one more count for every kept
/// record they reach. A NaN on either side does not count. `permutationMaxima`, when given,
/// notes the permutation's largest statistic first.
template <class Record>
void countStepDownMaxima(std::vector<double>& permut_top_values, double current_max,
                         const std::vector<Record>& top_vect, std::vector<std::uint16_t>& p_vect,
                         PermutationMaxima* permutationMaxima) {
    if (permutationMaxima != nullptr) permutationMaxima->note(permut_top_values, current_max);
    foldStepDownMaxima(permut_top_values, current_max);
    for (std::size_t x = 0; x < top_vect.size(); ++x) {
        if (permut_top_values[x] >= top_vect[x].testStatValue) ++p_vect[x];
    }
}

}  // namespace zovek
