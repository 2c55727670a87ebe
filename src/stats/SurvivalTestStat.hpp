// Association statistics for a censored survival time: every cell of a marker pair is compared
// with the other subjects by a logrank test and labelled H (more events than expected), L or
// O, and the pooled groups are compared by one or two further logrank tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/LogrankWalk.hpp"
#include "stats/SurvivalGroupObject.hpp"

namespace zovek {

class SurvivalTestStat {
  public:
    /// Single markers carry no survival statistic: always 0, nothing written.
    static double computeSurvival1DTestStat(const std::vector<SurvivalObject>& diagnostic_vect,
                                            GenotypeColumnView snp1, std::uint16_t dim1,
                                            bool verboseOption);

    static double computeSurvival2DTestStat(const std::vector<SurvivalObject>& diagnostic_vect,
                                            GenotypeColumnView snp1, GenotypeColumnView snp2,
                                            std::uint16_t dim1, std::uint16_t dim2,
                                            bool verboseOption);

    /// `computeSurvival2DTestStat` with the subjects of `diagnostic_vect` already put in time
    /// order: `time_order` lists every subject index, in ascending time (see `orderByTime`).
    /// `walker` makes the logrank walks; any walker of `walkLogrank`'s sums gives the same.
    static double computeSurvival2DTestStatInTimeOrder(
        const std::vector<SurvivalObject>& diagnostic_vect,
        const std::vector<std::uint32_t>& time_order, GenotypeColumnView snp1,
        GenotypeColumnView snp2, std::uint16_t dim1, std::uint16_t dim2, bool verboseOption,
        LogrankWalker walker = walkLogrank);

    /// The labels the statistic gives the pair's cells, row after row as "--verbose" prints
    /// them.
    static std::string cellLabels(const std::vector<SurvivalObject>& diagnostic_vect,
                                  GenotypeColumnView snp1, GenotypeColumnView snp2,
                                  std::uint16_t dim1, std::uint16_t dim2);

    /// Fills `time_order` with the subject indices of `diagnostic_vect` in ascending time. Any
    /// order of tied times gives the same statistics: tied times form one run of the walks.
    static void orderByTime(const std::vector<SurvivalObject>& diagnostic_vect,
                            std::vector<std::uint32_t>& time_order);

    /// Logrank chi-square of the subjects in cells labelled `letter1` against those labelled
    /// `letter2` (others take no part); 0 without variance. `hlo_matrix` holds one label per
    /// cell index; `group_vect` may come in any order.
    static double computeOneLogrankTest(char letter1, char letter2,
                                        const std::vector<SurvivalGroupObject>& group_vect,
                                        const std::vector<char>& hlo_matrix, bool verboseOption,
                                        LogrankWalker walker = walkLogrank);

    /// The larger of the logrank tests H against L and O together and L against H and O
    /// together, the L test on a tie; labels other than 'H' and 'O' count as 'L'.
    static double computeTwoLogrankTests(const std::vector<SurvivalGroupObject>& group_vect,
                                         const std::vector<char>& hlo_matrix, bool verboseOption,
                                         LogrankWalker walker = walkLogrank);
};

}  // namespace zovek
