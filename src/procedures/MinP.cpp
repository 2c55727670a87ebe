// The minP and marginal procedures: the scans by marginal count and the step-down minP counts
// over replayed permutations, their result files and the computation information.
#include "procedures/MinP.hpp"

#include <algorithm>
#include <type_traits>

#include "app/ProgressMeter.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateScan.hpp"
#include "procedures/ComputationInfo.hpp"
#include "procedures/DetailsFile.hpp"
#include "procedures/MinPBlocks.hpp"
#include "procedures/RankTable.hpp"
#include "procedures/ResultFileWriter.hpp"

namespace zovek {

namespace {

/// Buckets of the "-f" filter set of the minP pair scans.
constexpr std::size_t kFilterBucketAmount = 1000;

// Entry b is the marginal count of record b, so the result keeps the order of the list and can
// stand as the numerators of the marginal result file.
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

/// The result file and, when named, the details file; the trait table keeps its observed order,
/// the permutations being replayed copies.
template <class Record>
void writeResults(const std::vector<Record>& top_vect,
                  const std::vector<PermutationCount>& numerators) {
    writeResultAndDetails(top_vect, numerators, describeResults(top_vect));
}

// Step-down counts can fall from one record to the next: a later record has the larger marginal
// count but is compared with higher minima. They are therefore made non-decreasing before writing,
// on a copy that leaves the caller's counts alone.
template <class Record>
void writeOutputFile(const std::vector<Record>& top_vect, std::vector<PermutationCount> p_vect) {
    makeNonDecreasing(p_vect);
    writeResults(top_vect, p_vect);
}

}  // namespace

template <class Candidate>
std::optional<DataSetLeaders<Candidate>>& MinP::leadersOf() {
    // The two members have different types, so the branch not taken must be discarded at compile
    // time; with a plain `if` one of the returns would not compile.
    if constexpr (std::is_same_v<Candidate, Marker>) {
        return marker_leaders;
    } else {
        return pair_leaders;
    }
}

MinP::MinP(bool rawPOnly) {
    // Any dimension other than 2 runs over single markers.
    if (settings.dimensionParam == 2) {
        run<PValue2DObject>(rawPOnly);
    } else {
        run<PValue1DObject>(rawPOnly);
    }
}

// Scans first, then counts down over the kept list on the same object, so that leaders noted by
// the scan reach `computePVect`. The marginal run asks for no leaders, since its numerators are
// the records' own counts.
template <class Record>
void MinP::run(bool rawPOnly) {
    const std::vector<Record> top_vect = computeTopVect<Record>(!rawPOnly);
    if (settings.verboseParam) writeComputationInfo(top_vect, printsDiagnostics());
    if (rawPOnly) {
        writeResults(top_vect, valuesOf(top_vect));
    } else {
        writeOutputFile(top_vect, computePVect(top_vect));
    }
}

template <class Record>
std::vector<Record> MinP::computeTopVect(bool forStepDown) {
    using Candidate = CandidateOf<Record>;
    std::optional<DataSetLeaders<Candidate>>& leaders = leadersOf<Candidate>();
    // Leaders of an earlier scan must not outlive it: when this scan notes none, the step-down has
    // to find the optional empty and walk the candidates again.
    leaders.reset();
    const auto better = [](const Record& a, const Record& b) { return comparePValueObjects(a, b); };
    return scanTraitTable<Record>(
        kFilterBucketAmount, better,
        [&](const auto& trait, const auto& candidates, auto& top, ProgressMeter& progress) {
            using Trait = std::decay_t<decltype(trait)>;
            DataSetPasses<Trait> passes(trait);
            // The leaders need every candidate once; a repeated "-f" entry repeats candidates.
            const std::size_t size = std::size_t{settings.resultSizeParam} + 1;
            const CandidateEnumeration<Candidate> distinct(kFilterBucketAmount,
                                                           FilterRepeats::Dropped);
            // A repeated candidate would take several places among a data set's leaders, hence the
            // equal counts. The size limit bounds the memory: with 999 permutations, 1047 kept
            // records need 1000 × 1048 = 1,048,000 entries and fit within 1,048,576, while 1048
            // records do not.
            if (forStepDown && DataSetPasses<Trait>::fast() &&
                distinct.count() == candidates.count() &&
                passes.dataSets() * size <= kMostLeaderEntries) {
                leaders.emplace(passes.dataSets(), size);
            }
            leaders_exact_up_to = scanMarginalCounts(passes, candidates, top,
                                                     leaders ? &*leaders : nullptr, progress);
        });
}

// Fills `q_vect` with each data set's smallest count over the candidates not kept, then lets the
// kept records lower it from the last up, reading each record's count on the way. The minima come
// from the noted leaders, from one fast pass or from the sorted walk.
template <class Record>
std::vector<PermutationCount> MinP::computePVect(const std::vector<Record>& top_vect) {
    using Candidate = CandidateOf<Record>;
    const std::size_t resultSize = top_vect.size();
    std::vector<PermutationCount> p_vect(resultSize, 0);
    if (resultSize == 0) return p_vect;

    const std::uint32_t permutations = settings.permutationParam;
    const RankTable<Candidate> top_pairs_hash_table(top_vect, settings.expertHashTableParam);
    const auto kept = [&](const Candidate& c) { return top_pairs_hash_table.contains(c); };
    // Only counts up to the largest kept one decide a step-down count.
    PermutationCount largest = 0;
    // With a largest kept count of 7, a minimum of 8 and one of 500 act alike: neither is at most
    // any kept count.
    for (const Record& record : top_vect) largest = std::max(largest, record.value);
    const std::optional<DataSetLeaders<Candidate>>& leaders = leadersOf<Candidate>();
    // The start value P + 1 is the largest count possible, reached by the data set with a
    // candidate's smallest statistic. The sorted walk skips that data set and relies on this start
    // value.
    std::vector<PermutationCount> q_vect(permutations + 1, permutations + 1);
    visitTraitTable([&](const auto& trait) {
        using Trait = std::decay_t<decltype(trait)>;
        // The replay starts again from the seed, so data set k here is data set k of the scan.
        // Seed and permutation amount must not change between the two, or kept counts and leaders
        // would belong to other shuffles.
        DataSetPasses<Trait> passes(trait);
        // Among R + 1 leaders at most R are kept records, so one not kept remains. A list of
        // another length, or a kept count above the limit up to which the leaders are exact, needs
        // the full pass instead.
        if (leaders && leaders->size() == resultSize + 1 && largest <= leaders_exact_up_to) {
            for (DataSet k = 0; k <= permutations; ++k) {
                q_vect[k] = leaders->smallestNotKept(k, q_vect[k], kept);
            }
            // Must follow the loop above: each kept record is counted against minima that already
            // include the candidates not kept.
            countKeptRecords(passes, top_vect, q_vect, p_vect);
            return;
        }
        // A repeated "-f" entry repeats the very same counts, which lowers no minimum.
        const CandidateEnumeration<Candidate> candidates(
            kFilterBucketAmount,
            DataSetPasses<Trait>::fast() ? FilterRepeats::Dropped : FilterRepeats::Kept);
        ProgressMeter progress("Step-down minP", candidates.count(), "candidates");
        if (DataSetPasses<Trait>::fast()) {
            // This call also counts the kept records, so `p_vect` is complete on return.
            stepDownByLeadingCounts(passes, top_vect, top_pairs_hash_table, candidates, largest,
                                    q_vect, p_vect, progress);
            return;
        }
        lowerMinimaNotKept(passes, candidates, kept, q_vect, progress);
        countKeptRecords(passes, top_vect, q_vect, p_vect);
    });
    return p_vect;
}

std::vector<PValue1DObject> MinP::compute1DTopVect() {
    // Asks for leaders, so that a following `compute1DPVect` on this object may skip its pass over
    // the candidates.
    return computeTopVect<PValue1DObject>(true);
}
std::vector<PValue2DObject> MinP::compute2DTopVect() {
    return computeTopVect<PValue2DObject>(true);
}

std::vector<PermutationCount> MinP::compute1DPVect(std::vector<PValue1DObject> top_vect) {
    return computePVect(top_vect);
}
std::vector<PermutationCount> MinP::compute2DPVect(std::vector<PValue2DObject> top_vect) {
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
    // The counts go out unadjusted; a list sorted smallest first already has them in
    // non-decreasing order.
    writeResults(top_vect, valuesOf(top_vect));
}
void MinP::write2DRawOutputFile(const std::vector<PValue2DObject>& top_vect) {
    writeResults(top_vect, valuesOf(top_vect));
}

void MinP::write1DComputationInfo(const std::vector<PValue1DObject>& top_vect) {
    // Writes whether or not `verboseParam` is set; that check is made in `run`.
    writeComputationInfo(top_vect, printsDiagnostics());
}
void MinP::write2DComputationInfo(const std::vector<PValue2DObject>& top_vect) {
    writeComputationInfo(top_vect, printsDiagnostics());
}

}  // namespace zovek
