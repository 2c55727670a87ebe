// Association statistics for a binary trait (affected / unaffected).
#pragma once

#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

class BinaryTestStat {
public:
    static double computeBinary1DTestStat(const std::vector<std::uint16_t>& diagnostic_vect,
                                          const GenotypeColumn& snp1, std::uint16_t dim1,
                                          std::uint64_t affected_amount,
                                          std::uint64_t unaffected_amount, bool verboseOption);

    static double computeChiSquares(double unaffectedH, double affectedH, double unaffectedL,
                                    double affectedL, double unaffectedO, double affectedO,
                                    bool verboseOption);

    static double computeBinary2DTestStat(const std::vector<std::uint16_t>& diagnostic_vect,
                                          const GenotypeColumn& snp1, const GenotypeColumn& snp2,
                                          std::uint16_t dim1, std::uint16_t dim2,
                                          std::uint64_t affected_amount,
                                          std::uint64_t unaffected_amount, bool verboseOption);

    static double computeBinary2DAdjust(const std::vector<std::uint16_t>& diagnostic_vect,
                                        const GenotypeColumn& snp1, const GenotypeColumn& snp2,
                                        std::uint16_t dim1, std::uint16_t dim2, bool adjustSnp1,
                                        bool adjustSnp2, std::uint64_t affected_amount,
                                        std::uint64_t unaffected_amount, bool verboseOption);
};

}  // namespace zovek
