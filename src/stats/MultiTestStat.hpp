// Association statistics for several continuous traits measured together.
#pragma once

#include <cstdint>

#include "app/InputTables.hpp"

namespace zovek {

class MultiTestStat {
public:
    static double computeMulti1DTestStat(const MultiTraitMatrix& diagnostic_matrix,
                                         const GenotypeColumn& snp1, std::uint16_t dim1,
                                         bool verboseOption);

    static double computeMulti2DTestStat(const MultiTraitMatrix& diagnostic_matrix,
                                         const GenotypeColumn& snp1, const GenotypeColumn& snp2,
                                         std::uint16_t dim1, std::uint16_t dim2,
                                         bool verboseOption);
};

}  // namespace zovek
