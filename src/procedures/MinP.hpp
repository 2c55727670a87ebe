// The minP procedure and the marginal permutation p-values: every marker or pair gets its
// marginal permutation count, the smallest counts are kept, and the minP procedure turns them
// into step-down minP counts. The permutations are not stored: each pass replays them from the
// seeded generator, block after block.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/InputTables.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/DataSetLeaders.hpp"
#include "procedures/ResultRecords.hpp"

namespace zovek {

class MinP {
public:
    /// Runs the minP procedure (`rawPOnly` false) or the marginal p-values (`rawPOnly` true).
    explicit MinP(bool rawPOnly);

    /// The `resultSizeParam` smallest marginal counts (1 + the permutations reaching the
    /// observed statistic), smallest first, ties in enumeration order. Each permutation is an
    /// independent shuffle of the trait table's order, drawn one after the other after one
    /// `srand(randomParam)`. The fast engine notes here what the step-down counts of the same
    /// kept list need, where that saves a pass over the candidates.
    std::vector<PValue1DObject> compute1DTopVect();
    std::vector<PValue2DObject> compute2DTopVect();

    /// Per kept record, the data sets whose smallest count, over the candidates not kept and the
    /// kept records from this one down, is at most the record's count.
    std::vector<PermutationCount> compute1DPVect(std::vector<PValue1DObject> top_vect);
    std::vector<PermutationCount> compute2DPVect(std::vector<PValue2DObject> top_vect);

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
    void run(bool rawPOnly);
    /// With `forStepDown`, notes the data-set leaders of the scan where they can be had.
    template <class Record>
    std::vector<Record> computeTopVect(bool forStepDown);
    template <class Record>
    std::vector<PermutationCount> computePVect(const std::vector<Record>& top_vect);
    template <class Candidate>
    std::optional<DataSetLeaders<Candidate>>& leadersOf();

    /// The smallest counts per data set of the last scan, with their candidates, known exactly
    /// up to `leaders_exact_up_to`.
    std::optional<DataSetLeaders<Marker>> marker_leaders;
    std::optional<DataSetLeaders<MarkerPair>> pair_leaders;
    PermutationCount leaders_exact_up_to = 0;
};

}  // namespace zovek
