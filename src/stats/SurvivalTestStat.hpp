// Association statistics for a censored survival time.
#pragma once

#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

class SurvivalTestStat {
public:
    static double computeSurvival1DTestStat(const std::vector<SurvivalObject>& diagnostic_vect,
                                            const GenotypeColumn& snp1, std::uint16_t dim1,
                                            bool verboseOption);

    static double computeSurvival2DTestStat(const std::vector<SurvivalObject>& diagnostic_vect,
                                            const GenotypeColumn& snp1, const GenotypeColumn& snp2,
                                            std::uint16_t dim1, std::uint16_t dim2,
                                            bool verboseOption);
};

}  // namespace zovek
