// The maxima file of "--perm-maxima": for every permutation of a maxT count, in permutation
// order, the largest statistic over all candidates. The counts already hold it in two parts, the
// permuted statistics of the kept records and the largest statistic of the candidates not kept;
// the family-wise threshold of the scan at level a is the (1 - a) quantile of these maxima.
#pragma once

#include <vector>

namespace zovek {

class PermutationMaxima {
  public:
    /// Takes the permutation after the last one noted: the permuted statistics of the kept
    /// records and `current_max`, the largest statistic of the candidates not kept (at least 0,
    /// never a NaN). A NaN of a kept record is no statistic and is passed over.
    void note(const std::vector<double>& permut_top_values, double current_max) {
        double largest = current_max;
        for (const double value : permut_top_values) {
            if (value > largest) largest = value;
        }
        maxima_.push_back(largest);
    }

    /// Writes `settings.permMaximaFile`, one maximum per line in `%.17g`.
    void write() const;

  private:
    std::vector<double> maxima_;
};

}  // namespace zovek
