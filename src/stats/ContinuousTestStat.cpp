// Placeholder until the continuous statistics land.
#include "stats/ContinuousTestStat.hpp"

namespace zovek {

double ContinuousTestStat::computeContinuous1DTestStat(const std::vector<double>&,
                                                       const GenotypeColumn&, std::uint16_t,
                                                       bool) {
    return 0.0;
}
double ContinuousTestStat::computeContinuous2DTestStat(const std::vector<double>&,
                                                       const GenotypeColumn&,
                                                       const GenotypeColumn&, std::uint16_t,
                                                       std::uint16_t, bool) {
    return 0.0;
}
double ContinuousTestStat::computeContinuous2DAdjust(const std::vector<double>&,
                                                     const GenotypeColumn&, const GenotypeColumn&,
                                                     std::uint16_t, std::uint16_t, bool, bool,
                                                     bool) {
    return 0.0;
}

}  // namespace zovek
