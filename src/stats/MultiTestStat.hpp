// Association statistics for several continuous traits measured together: every genotype cell
// is compared with the other subjects by a two-sample Hotelling test and labelled H, L or O,
// and the pooled H, L and O groups are compared by the same test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

/// Summary of one genotype cell over T traits.
struct MultiTraitGroupObject {
    std::uint64_t n = 0;                ///< subjects in the cell
    std::vector<double> sum_vect;       ///< per-trait sums
    std::vector<double> average_vect;   ///< per-trait means, 0 for an empty cell
    std::vector<double> varnum_matrix;  ///< T × T sums of products of deviations from the means
};

class MultiTestStat {
  public:
    static double computeMulti1DTestStat(const MultiTraitMatrix& diagnostic_matrix,
                                         GenotypeColumnView snp1, std::uint16_t dim1,
                                         bool verboseOption);

    static double computeMulti2DTestStat(const MultiTraitMatrix& diagnostic_matrix,
                                         GenotypeColumnView snp1, GenotypeColumnView snp2,
                                         std::uint16_t dim1, std::uint16_t dim2,
                                         bool verboseOption);

    /// The labels the statistic gives the cells of one marker or a pair, row after row as
    /// "--verbose" prints them.
    static std::string cellLabels(const MultiTraitMatrix& diagnostic_matrix,
                                  GenotypeColumnView snp1, std::uint16_t dim1);
    static std::string cellLabels(const MultiTraitMatrix& diagnostic_matrix,
                                  GenotypeColumnView snp1, GenotypeColumnView snp2,
                                  std::uint16_t dim1, std::uint16_t dim2);

    /// The one-marker statistic from its `dim1` cell summaries (every `sum_vect` of size T).
    static double computeMulti1DFromCells(const MultiTraitGroupObject* student_matrix,
                                          std::uint16_t dim1, bool verboseOption);

    /// The pair statistic from its `dim1` × `dim2` cell summaries, row after row.
    static double computeMulti2DFromCells(const MultiTraitGroupObject* student_matrix,
                                          std::uint16_t dim1, std::uint16_t dim2,
                                          bool verboseOption);
};

}  // namespace zovek
