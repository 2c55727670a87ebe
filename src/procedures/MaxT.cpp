// The maxT procedure's scan, counts, result file and computation information, and the order in
// which a sequential run and each parallel step call them.
#include "procedures/MaxT.hpp"

#include "app/RunSettings.hpp"
#include "procedures/BlockMaxT.hpp"
#include "procedures/CandidateScan.hpp"
#include "procedures/ComputationInfo.hpp"
#include "procedures/DetailsFile.hpp"
#include "procedures/MaxTCounts.hpp"
#include "procedures/PermutationMaxima.hpp"
#include "procedures/ResultFileWriter.hpp"

namespace zovek {

namespace {

/// The order of the kept records: the larger statistic first.
struct BetterRecord {
    template <class Record>
    bool operator()(const Record& a, const Record& b) const {
        return compareTestStatObjects(a, b);
    }
};

// Picks the scan by engine. Both branches must be given the same `better`: a record's position in
// the returned list is its rank in the step-down counts and in the files of a parallel run.
template <class Record>
std::vector<Record> computeTopVect() {
    const BetterRecord better;
    if (settings.engineOption == EngineOption::Straightforward) {
        return scanCandidates<Record>(
            HashMap::hashTableSize, pairAdjustmentOfRun(),
            [](const auto& trait, const auto& statistic, const auto& c) {
                return statistic(trait, c);
            },
            better);
    }
    return scanTraitTable<Record>(HashMap::hashTableSize, better,
                                  [](const auto& trait, const auto& candidates, auto& top,
                                     ProgressMeter& progress) {
                                      keepLargestStatistics(trait, candidates, top, progress);
                                  });
}

/// The p-value of a record counts the observed data with its permutations: (count + 1). The
/// details file, when named, takes `cells` from the observed trait.
template <class Record>
void writeOutputFile(const std::vector<Record>& top_vect, std::vector<std::uint16_t> p_vect,
                     const std::vector<ResultCells>& cells) {
    // Raises each count to at least the one before it, so 3, 1, 5 becomes 3, 3, 5 and the
    // numerators below 4, 4, 6; with 999 permutations the p-values are 0.004, 0.004 and 0.006.
    makeNonDecreasing(p_vect);
    // The increment is made on these copies and not in `p_vect`, where a count of 65535 would wrap
    // to 0 in 16 bits.
    std::vector<PermutationCount> numerators(p_vect.begin(), p_vect.end());
    for (PermutationCount& numerator : numerators) ++numerator;
    writeResultAndDetails(top_vect, numerators, cells);
}

/// The operations of one dimension, so that the order of a run is written once.
template <class Record>
struct Operations {
    std::vector<Record> (*computeTopVect)();
    std::vector<std::uint16_t> (*computePVect)(std::vector<Record>, PermutationMaxima*);
    void (*writeComputationInfo)(const std::vector<Record>&);
    void (*writeOutputFile)(std::vector<Record>, std::vector<std::uint16_t>);
    void (*writeTopFile)(const std::vector<Record>&);
    std::vector<Record> (*readTopFile)();
};

template <class Record>
void runSteps(const Operations<Record>& op) {
    // The counts note the permutation maxima only for a run that writes them.
    PermutationMaxima maxima;
    PermutationMaxima* const noted = settings.permMaximaFile.empty() ? nullptr : &maxima;
    // Every option other than Parallel runs the whole procedure in this one process.
    if (settings.executionOption != ExecutionOption::Parallel) {
        // Filled between the scan and the counts, the last moment at which the trait table is
        // still in its observed order; the counts then shuffle it in place.
        std::vector<ResultCells> cells;
        // `op.computeTopVect` is called only when the scan cannot share a pass with the first
        // block of permutations; the callback runs once either way.
        auto [top_vect, p_vect] = scanAndCountMaxT<Record>(
            BetterRecord{}, op.computeTopVect,
            [&](const std::vector<Record>& top) {
                if (settings.verboseParam) op.writeComputationInfo(top);
                cells = describeResults(top);
            },
            noted);
        // Calls the template and not `op.writeOutputFile`, which would describe the records again,
        // now on the shuffled table.
        writeOutputFile(top_vect, std::move(p_vect), cells);
        if (noted != nullptr) maxima.write();
        return;
    }
    // The steps share no memory: the kept records and the counts pass between them through the top
    // file and the permutation files.
    switch (settings.parallelStepOption) {
        case ParallelStepOption::Pstep1: {
            const std::vector<Record> top_vect = op.computeTopVect();
            if (settings.verboseParam) op.writeComputationInfo(top_vect);
            op.writeTopFile(top_vect);
            break;
        }
        // The shuffles start from `randomParam`, so two runs of this step with the same seed
        // repeat the same permutations and add no new information to the sums.
        case ParallelStepOption::Pstep2:
            MaxT::writePermutfile(op.computePVect(op.readTopFile(), noted));
            if (noted != nullptr) maxima.write();
            break;
        // Nothing is shuffled in this step, so `op.writeOutputFile` can still take its cells from
        // the observed trait. The size of the top list is the number of counts required of each
        // permutation file.
        case ParallelStepOption::Pstep3: {
            const std::vector<Record> top_vect = op.readTopFile();
            op.writeOutputFile(top_vect, MaxT::readPermutFiles(top_vect.size()));
            break;
        }
        case ParallelStepOption::Unset:
            break;
    }
}

}  // namespace

MaxT::MaxT() {
    if (settings.dimensionParam == 2) {
        // The initializers are matched to the fields by position. The two scan and read functions
        // share a signature, as do the two that write the information and the top file, so
        // swapping either pair would still compile.
        runSteps(Operations<TestStat2DObject>{&compute2DTopVect, &compute2DPVect,
                                              &write2DComputationInfo, &write2DOutputFile,
                                              &write2DTopFile, &read2DTopFile});
    } else {
        runSteps(Operations<TestStat1DObject>{&compute1DTopVect, &compute1DPVect,
                                              &write1DComputationInfo, &write1DOutputFile,
                                              &write1DTopFile, &read1DTopFile});
    }
}

std::vector<TestStat1DObject> MaxT::compute1DTopVect() {
    return computeTopVect<TestStat1DObject>();
}
std::vector<TestStat2DObject> MaxT::compute2DTopVect() {
    return computeTopVect<TestStat2DObject>();
}

std::vector<std::uint16_t> MaxT::compute1DPVect(std::vector<TestStat1DObject> top_vect,
                                                PermutationMaxima* maxima) {
    // The trait table is left in the order of the last permutation, so work that needs the
    // observed order has to come before this call.
    return computeMaxTCounts(top_vect, maxima);
}
std::vector<std::uint16_t> MaxT::compute2DPVect(std::vector<TestStat2DObject> top_vect,
                                                PermutationMaxima* maxima) {
    return computeMaxTCounts(top_vect, maxima);
}

void MaxT::write1DOutputFile(std::vector<TestStat1DObject> top_vect,
                             std::vector<std::uint16_t> p_vect) {
    writeOutputFile(top_vect, std::move(p_vect), describeResults(top_vect));
}
void MaxT::write2DOutputFile(std::vector<TestStat2DObject> top_vect,
                             std::vector<std::uint16_t> p_vect) {
    writeOutputFile(top_vect, std::move(p_vect), describeResults(top_vect));
}

void MaxT::write1DComputationInfo(const std::vector<TestStat1DObject>& top_vect) {
    writeComputationInfo(top_vect, true);
}
void MaxT::write2DComputationInfo(const std::vector<TestStat2DObject>& top_vect) {
    writeComputationInfo(top_vect, true);
}

}  // namespace zovek
