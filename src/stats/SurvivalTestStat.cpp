// Placeholder until the survival statistics land.
#include "stats/SurvivalTestStat.hpp"

namespace zovek {

double SurvivalTestStat::computeSurvival1DTestStat(const std::vector<SurvivalObject>&,
                                                   const GenotypeColumn&, std::uint16_t, bool) {
    return 0.0;
}
double SurvivalTestStat::computeSurvival2DTestStat(const std::vector<SurvivalObject>&,
                                                   const GenotypeColumn&, const GenotypeColumn&,
                                                   std::uint16_t, std::uint16_t, bool) {
    return 0.0;
}

}  // namespace zovek
