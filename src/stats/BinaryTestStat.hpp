// Association statistics for a binary trait (affected / unaffected). Each statistic first
// counts the genotype cells in one pass over the subjects, then works on the counts only; the
// "FromCells" entry points take counts formed elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/BinaryCellCounts.hpp"

namespace zovek {

class BinaryTestStat {
  public:
    static double computeBinary1DTestStat(const std::vector<std::uint16_t>& diagnostic_vect,
                                          GenotypeColumnView snp1, std::uint16_t dim1,
                                          std::uint64_t affected_amount,
                                          std::uint64_t unaffected_amount, bool verboseOption);

    /// Final contrast of "HLO-MODE" on the pooled H, L and O groups, by `analysisOption`.
    static double computeChiSquares(double unaffectedH, double affectedH, double unaffectedL,
                                    double affectedL, double unaffectedO, double affectedO,
                                    bool verboseOption);

    static double computeBinary2DTestStat(const std::vector<std::uint16_t>& diagnostic_vect,
                                          GenotypeColumnView snp1, GenotypeColumnView snp2,
                                          std::uint16_t dim1, std::uint16_t dim2,
                                          std::uint64_t affected_amount,
                                          std::uint64_t unaffected_amount, bool verboseOption);

    /// Pair statistic adjusted for the main effects of `snp1` and/or `snp2`; writes nothing.
    static double computeBinary2DAdjust(const std::vector<std::uint16_t>& diagnostic_vect,
                                        GenotypeColumnView snp1, GenotypeColumnView snp2,
                                        std::uint16_t dim1, std::uint16_t dim2, bool adjustSnp1,
                                        bool adjustSnp2, std::uint64_t affected_amount,
                                        std::uint64_t unaffected_amount, bool verboseOption);

    /// `computeBinary1DTestStat` on the counts of one marker (a single row of cells).
    static double computeBinary1DTestStatFromCells(const BinaryCellCounts& cells,
                                                   bool verboseOption);

    /// `computeBinary2DTestStat` on the counts of a pair.
    static double computeBinary2DTestStatFromCells(const BinaryCellCounts& cells,
                                                   bool verboseOption);

    /// The labels the unadjusted statistic of the run's main mode gives the cells (`pair`: of
    /// a pair), row after row as "--verbose" prints them; empty for a mode without labels.
    static std::string cellLabels(const BinaryCellCounts& cells, bool pair);

    /// `computeBinary2DAdjust` on the counts of a pair.
    static double computeBinary2DAdjustFromCells(const BinaryCellCounts& cells, bool adjustSnp1,
                                                 bool adjustSnp2);
};

}  // namespace zovek
