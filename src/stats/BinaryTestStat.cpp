// Placeholder until the binary statistics land.
#include "stats/BinaryTestStat.hpp"

namespace zovek {

double BinaryTestStat::computeBinary1DTestStat(const std::vector<std::uint16_t>&,
                                               const GenotypeColumn&, std::uint16_t, std::uint64_t,
                                               std::uint64_t, bool) {
    return 0.0;
}
double BinaryTestStat::computeChiSquares(double, double, double, double, double, double, bool) {
    return 0.0;
}
double BinaryTestStat::computeBinary2DTestStat(const std::vector<std::uint16_t>&,
                                               const GenotypeColumn&, const GenotypeColumn&,
                                               std::uint16_t, std::uint16_t, std::uint64_t,
                                               std::uint64_t, bool) {
    return 0.0;
}
double BinaryTestStat::computeBinary2DAdjust(const std::vector<std::uint16_t>&,
                                             const GenotypeColumn&, const GenotypeColumn&,
                                             std::uint16_t, std::uint16_t, bool, bool,
                                             std::uint64_t, std::uint64_t, bool) {
    return 0.0;
}

}  // namespace zovek
