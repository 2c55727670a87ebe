// The minP and marginal procedures: stored permutations, the scans by marginal count, the
// step-down minP counts, their result files and the computation information.
#include "procedures/MinP.hpp"

#include <algorithm>
#include <type_traits>

#include "app/ProgressMeter.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateScan.hpp"
#include "procedures/ComputationInfo.hpp"
#include "procedures/DetailsFile.hpp"
#include "procedures/MinPBlocks.hpp"
#include "procedures/MinPCounts.hpp"
#include "procedures/RankTable.hpp"
#include "procedures/ResultFileWriter.hpp"
#include "procedures/TraitShuffle.hpp"

namespace zovek {

namespace {

/// Buckets of the "-f" filter set of the minP pair scans.
constexpr std::size_t kFilterBucketAmount = 1000;

/// Candidates per task of the fast marginal scan: long ranges let a kernel reuse what it
/// derived from a block for many candidates.
constexpr std::uint64_t kMinRangeSize = 64;
constexpr std::uint64_t kMaxRangeSize = 4096;

/// 1 + the stored permutations whose statistic reaches the observed one; a NaN on either side
/// does not count.
template <class Trait, class Candidate>
PermutationCount permutationCount(const CandidateStatistic<Trait>& statistic, const Trait& trait,
                                  const std::vector<Trait>& rows, const Candidate& c) {
    const double current_value = statistic(trait, c);
    PermutationCount my_count = 1;
    for (const Trait& row : rows) {
        if (statistic(row, c) >= current_value) ++my_count;
    }
    return my_count;
}

template <class Record>
std::vector<PermutationCount> valuesOf(const std::vector<Record>& top_vect) {
    std::vector<PermutationCount> values;
    values.reserve(top_vect.size());
    for (const Record& record : top_vect) values.push_back(record.value);
    return values;
}

/// The statistics' diagnostics are printed for the data types the procedure was made for.
bool printsDiagnostics() {
    return settings.dataTypeOption == DataTypeOption::Binary ||
           settings.dataTypeOption == DataTypeOption::Continuous;
}

/// The result file and, when named, the details file; the trait table keeps its observed order
/// here, the permutations being stored copies.
template <class Record>
void writeResults(const std::vector<Record>& top_vect,
                  const std::vector<PermutationCount>& numerators) {
    writeResultAndDetails(top_vect, numerators, describeResults(top_vect));
}

template <class Record>
void writeOutputFile(const std::vector<Record>& top_vect, std::vector<PermutationCount> p_vect) {
    makeNonDecreasing(p_vect);
    writeResults(top_vect, p_vect);
}

}  // namespace

template <class Trait, class Self>
auto& MinP::permutationRows(Self& self) {
    if constexpr (std::is_same_v<Trait, BinaryTrait>) {
        return self.binary_permut_vect;
    } else if constexpr (std::is_same_v<Trait, ContinuousTrait>) {
        return self.continuous_permut_vect;
    } else if constexpr (std::is_same_v<Trait, SurvivalTrait>) {
        return self.survival_permut_vect;
    } else {
        return self.multi_permut_vect;
    }
}

MinP::MinP(bool rawPOnly) {
    generatePermutations();
    if (settings.dimensionParam == 2) {
        run<PValue2DObject>(rawPOnly);
    } else {
        run<PValue1DObject>(rawPOnly);
    }
}

template <class Record>
void MinP::run(bool rawPOnly) const {
    const std::vector<Record> top_vect = computeTopVect<Record>();
    if (settings.verboseParam) writeComputationInfo(top_vect, printsDiagnostics());
    if (rawPOnly) {
        writeResults(top_vect, valuesOf(top_vect));
    } else {
        writeOutputFile(top_vect, computePVect(top_vect));
    }
}

void MinP::generatePermutations() {
    seedPermutations(settings.randomParam);
    visitTraitTable([this](const auto& trait) {
        using Trait = std::decay_t<decltype(trait)>;
        std::vector<Trait>& rows = permutationRows<Trait>(*this);
        rows.assign(settings.permutationParam, trait);
        for (Trait& my_permut_vect : rows) shuffleSubjects(my_permut_vect);
    });
}

template <class Record>
std::vector<Record> MinP::computeTopVect() const {
    const auto better = [](const Record& a, const Record& b) { return comparePValueObjects(a, b); };
    if (settings.engineOption == EngineOption::Straightforward) {
        return scanCandidates<Record>(
            kFilterBucketAmount, PairAdjustment::None,
            [this](const auto& trait, const auto& statistic, const auto& c) {
                using Trait = std::decay_t<decltype(trait)>;
                return permutationCount(statistic, trait, permutationRows<Trait>(*this), c);
            },
            better);
    }
    return scanTraitTable<Record>(
        kFilterBucketAmount, better,
        [this](const auto& trait, const auto& candidates, auto& top, ProgressMeter& progress) {
            using Trait = std::decay_t<decltype(trait)>;
            const LaneStatistic<Trait> statistic(PairAdjustment::None);
            const DataSetBlocks<Trait> sets(trait, permutationRows<Trait>(*this),
                                            blockLanesOfRun());
            WorkerPool pool(threadAmountOfRun());
            const std::uint64_t rangeSize = std::clamp<std::uint64_t>(
                candidates.count() / (pool.workers() * 4), kMinRangeSize, kMaxRangeSize);
            keepInChunks(candidates, top, pool, rangeSize, progress,
                         [&](std::size_t, CandidateRange range, Record* records) {
                             countMarginalInBlocks(statistic, sets, candidates, range, records);
                         });
        });
}

template <class Record>
std::vector<PermutationCount> MinP::computePVect(const std::vector<Record>& top_vect) const {
    using Candidate = CandidateOf<Record>;
    const std::size_t resultSize = top_vect.size();
    std::vector<PermutationCount> p_vect(resultSize, 0);
    if (resultSize == 0) return p_vect;

    const std::uint32_t permutations = settings.permutationParam;
    const RankTable<Candidate> top_pairs_hash_table(top_vect, settings.expertHashTableParam);
    const bool inBlocks = settings.engineOption == EngineOption::Fast;
    // A repeated "-f" entry repeats the very same counts, which lowers no minimum.
    const CandidateEnumeration<Candidate> candidates(
        kFilterBucketAmount, inBlocks ? FilterRepeats::Dropped : FilterRepeats::Kept);
    const auto kept = [&](const Candidate& c) { return top_pairs_hash_table.contains(c); };
    std::vector<PermutationCount> q_vect(permutations + 1, permutations + 1);
    std::vector<TestStat1DObject> test_vect(permutations + 1);
    visitTraitTable([&](const auto& trait) {
        using Trait = std::decay_t<decltype(trait)>;
        const std::vector<Trait>& rows = permutationRows<Trait>(*this);
        ProgressMeter progress("Step-down minP", candidates.count(), "candidates");
        if (inBlocks) {
            stepDownInBlocks(trait, rows, top_vect, candidates, kept, q_vect, p_vect, progress);
            return;
        }
        const CandidateStatistic<Trait> statistic(PairAdjustment::None);
        const auto lowerMinima = [&](const Candidate& c) {
            for (std::uint32_t k = 0; k < permutations; ++k) {
                test_vect[k] = {statistic(rows[k], c), k};
            }
            test_vect[permutations] = {statistic(trait, c), permutations};
            lowerDataSetMinima(test_vect, q_vect);
        };
        candidates.forEach([&](const Candidate& c) {
            if (!kept(c)) {
                lowerMinima(c);
                progress.advance();
            }
        });
        for (std::size_t b = resultSize; b-- > 0;) {
            lowerMinima(candidateOf(top_vect[b]));
            progress.advance();
            p_vect[b] = dataSetsAtMost(q_vect, top_vect[b].value);
        }
    });
    return p_vect;
}

std::vector<PValue1DObject> MinP::compute1DTopVect() const {
    return computeTopVect<PValue1DObject>();
}
std::vector<PValue2DObject> MinP::compute2DTopVect() const {
    return computeTopVect<PValue2DObject>();
}

std::vector<PermutationCount> MinP::compute1DPVect(std::vector<PValue1DObject> top_vect) const {
    return computePVect(top_vect);
}
std::vector<PermutationCount> MinP::compute2DPVect(std::vector<PValue2DObject> top_vect) const {
    return computePVect(top_vect);
}

void MinP::write1DOutputFile(std::vector<PValue1DObject> top_vect,
                             std::vector<PermutationCount> p_vect) {
    writeOutputFile(top_vect, std::move(p_vect));
}
void MinP::write2DOutputFile(std::vector<PValue2DObject> top_vect,
                             std::vector<PermutationCount> p_vect) {
    writeOutputFile(top_vect, std::move(p_vect));
}

void MinP::write1DRawOutputFile(const std::vector<PValue1DObject>& top_vect) {
    writeResults(top_vect, valuesOf(top_vect));
}
void MinP::write2DRawOutputFile(const std::vector<PValue2DObject>& top_vect) {
    writeResults(top_vect, valuesOf(top_vect));
}

void MinP::write1DComputationInfo(const std::vector<PValue1DObject>& top_vect) {
    writeComputationInfo(top_vect, printsDiagnostics());
}
void MinP::write2DComputationInfo(const std::vector<PValue2DObject>& top_vect) {
    writeComputationInfo(top_vect, printsDiagnostics());
}

}  // namespace zovek
