// The output files of a run and their check before the work starts.
#include "procedures/PlannedOutputs.hpp"

#include "app/AtomicOutputFile.hpp"
#include "app/RunSettings.hpp"

namespace zovek {

std::string resultFileOpenFailure() { return "Unable to open outfile"; }
std::string topFileOpenFailure() { return "ERROR! Unable to create the topfile " + settings.topFile; }
std::string permFileOpenFailure() {
    return "ERROR! Unable to create the permutation file " + settings.permFile;
}

std::string detailsFileOpenFailure() {
    return "ERROR! Unable to create the details file " + settings.detailsFile;
}
std::string permMaximaFileOpenFailure() {
    return "ERROR! Unable to create the permutation maxima file " + settings.permMaximaFile;
}
std::string logFileOpenFailure() {
    return "ERROR! Unable to create the run log " + settings.logFile;
}

namespace {

/// The result, top or permutation file of the run.
std::vector<PlannedOutputObject> exchangeOutputs() {
    if (settings.executionOption == ExecutionOption::Sequential) {
        return {{settings.outFile, resultFileOpenFailure()}};
    }
    switch (settings.parallelStepOption) {
        case ParallelStepOption::Pstep1:
            return {{settings.topFile, topFileOpenFailure()}};
        case ParallelStepOption::Pstep2:
            return {{settings.permFile, permFileOpenFailure()}};
        case ParallelStepOption::Pstep3:
            return {{settings.outFile, resultFileOpenFailure()}};
        case ParallelStepOption::Unset:
            break;
    }
    return {};
}

}  // namespace

std::vector<PlannedOutputObject> plannedOutputs() {
    std::vector<PlannedOutputObject> outputs = exchangeOutputs();
    // The command line allows each of these only in the runs that write it.
    if (!settings.detailsFile.empty()) {
        outputs.push_back({settings.detailsFile, detailsFileOpenFailure()});
    }
    if (!settings.permMaximaFile.empty()) {
        outputs.push_back({settings.permMaximaFile, permMaximaFileOpenFailure()});
    }
    if (!settings.logFile.empty()) outputs.push_back({settings.logFile, logFileOpenFailure()});
    return outputs;
}

void checkPlannedOutputs() {
    // The temporary file is created where the real one will be and removed again at once.
    for (const PlannedOutputObject& output : plannedOutputs()) {
        AtomicOutputFile probe(output.path, output.openFailureMessage);
    }
}

}  // namespace zovek
