// Placeholder until the multi-trait statistics land.
#include "stats/MultiTestStat.hpp"

namespace zovek {

double MultiTestStat::computeMulti1DTestStat(const MultiTraitMatrix&, const GenotypeColumn&,
                                             std::uint16_t, bool) {
    return 0.0;
}
double MultiTestStat::computeMulti2DTestStat(const MultiTraitMatrix&, const GenotypeColumn&,
                                             const GenotypeColumn&, std::uint16_t, std::uint16_t,
                                             bool) {
    return 0.0;
}

}  // namespace zovek
