// Association statistics for a continuous trait.
#pragma once

#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

class ContinuousTestStat {
public:
    static double computeContinuous1DTestStat(const std::vector<double>& diagnostic_vect,
                                              const GenotypeColumn& snp1, std::uint16_t dim1,
                                              bool verboseOption);

    static double computeContinuous2DTestStat(const std::vector<double>& diagnostic_vect,
                                              const GenotypeColumn& snp1,
                                              const GenotypeColumn& snp2, std::uint16_t dim1,
                                              std::uint16_t dim2, bool verboseOption);

    static double computeContinuous2DAdjust(const std::vector<double>& diagnostic_vect,
                                            const GenotypeColumn& snp1, const GenotypeColumn& snp2,
                                            std::uint16_t dim1, std::uint16_t dim2,
                                            bool adjustSnp1, bool adjustSnp2, bool verboseOption);
};

}  // namespace zovek
