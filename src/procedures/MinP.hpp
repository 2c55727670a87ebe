// The minP procedure and the marginal permutation p-values: all permutations of the trait are
// drawn once and stored, every marker or pair gets its marginal permutation count, the smallest
// counts are kept, and the minP procedure turns them into step-down minP counts.
#pragma once

#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "procedures/ResultRecords.hpp"

namespace zovek {

class MinP {
public:
    /// Runs the minP procedure (`rawPOnly` false) or the marginal p-values (`rawPOnly` true).
    explicit MinP(bool rawPOnly);

    /// Draws `permutationParam` independent shuffles of the trait table of the data type, each
    /// from the input order, after one `srand(randomParam)`.
    void generatePermutations();

    /// The `resultSizeParam` smallest marginal counts (1 + the permutations reaching the
    /// observed statistic), smallest first, ties in enumeration order.
    std::vector<PValue1DObject> compute1DTopVect() const;
    std::vector<PValue2DObject> compute2DTopVect() const;

    /// Per kept record, the data sets whose smallest count, over the candidates not kept and the
    /// kept records from this one down, is at most the record's count.
    std::vector<PermutationCount> compute1DPVect(std::vector<PValue1DObject> top_vect) const;
    std::vector<PermutationCount> compute2DPVect(std::vector<PValue2DObject> top_vect) const;

    /// The minP result file: counts made non-decreasing, divided by `permutationParam` + 1. This
    /// and the marginal result file come with the details file when the run names one.
    static void write1DOutputFile(std::vector<PValue1DObject> top_vect,
                                  std::vector<PermutationCount> p_vect);
    static void write2DOutputFile(std::vector<PValue2DObject> top_vect,
                                  std::vector<PermutationCount> p_vect);
    /// The marginal result file: each record's own count divided by `permutationParam` + 1.
    static void write1DRawOutputFile(const std::vector<PValue1DObject>& top_vect);
    static void write2DRawOutputFile(const std::vector<PValue2DObject>& top_vect);

    static void write1DComputationInfo(const std::vector<PValue1DObject>& top_vect);
    static void write2DComputationInfo(const std::vector<PValue2DObject>& top_vect);

private:
    template <class Record>
    void run(bool rawPOnly) const;
    template <class Record>
    std::vector<Record> computeTopVect() const;
    template <class Record>
    std::vector<PermutationCount> computePVect(const std::vector<Record>& top_vect) const;
    /// The stored permutations of the trait type `Trait`.
    template <class Trait, class Self>
    static auto& permutationRows(Self& self);

    std::vector<std::vector<std::uint16_t>> binary_permut_vect;
    std::vector<std::vector<double>> continuous_permut_vect;
    std::vector<std::vector<SurvivalObject>> survival_permut_vect;
    std::vector<MultiTraitMatrix> multi_permut_vect;
};

}  // namespace zovek
