// Association statistics for a continuous trait. Each statistic first summarises the trait in
// the genotype cells, then works on those summaries alone; the second step is public so that
// other producers of cell summaries can feed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/GroupObject.hpp"

namespace zovek {

class ContinuousTestStat {
  public:
    static double computeContinuous1DTestStat(const std::vector<double>& diagnostic_vect,
                                              GenotypeColumnView snp1, std::uint16_t dim1,
                                              bool verboseOption);

    static double computeContinuous2DTestStat(const std::vector<double>& diagnostic_vect,
                                              GenotypeColumnView snp1, GenotypeColumnView snp2,
                                              std::uint16_t dim1, std::uint16_t dim2,
                                              bool verboseOption);

    static double computeContinuous2DAdjust(const std::vector<double>& diagnostic_vect,
                                            GenotypeColumnView snp1, GenotypeColumnView snp2,
                                            std::uint16_t dim1, std::uint16_t dim2, bool adjustSnp1,
                                            bool adjustSnp2, bool verboseOption);

    /// The one-marker statistic from its `dim1` cell summaries.
    static double computeContinuous1DFromCells(const GroupObject* student_matrix,
                                               std::uint16_t dim1, bool verboseOption);

    /// The pair statistic from its `dim1` × `dim2` cell summaries, row after row.
    static double computeContinuous2DFromCells(const GroupObject* student_matrix,
                                               std::uint16_t dim1, std::uint16_t dim2,
                                               bool verboseOption);

    /// The labels the unadjusted statistic gives the `rows` × `cols` cells (`pair`: of a pair),
    /// row after row as "--verbose" prints them; empty outside "HLO-MODE".
    static std::string cellLabels(const GroupObject* student_matrix, std::uint16_t rows,
                                  std::uint16_t cols, bool pair);

    /// The main-effect adjusted pair statistic from its cell summaries, row after row.
    static double computeContinuous2DAdjustFromCells(const GroupObject* student_matrix,
                                                     std::uint16_t dim1, std::uint16_t dim2,
                                                     bool adjustSnp1, bool adjustSnp2,
                                                     bool verboseOption);
};

}  // namespace zovek
