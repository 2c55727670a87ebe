// Run dispatch: the conversion, or the analysis command line, the automatic seed, the result
// file name, the input data and the procedure, in this order. Every error ends up here.
#include "app/ZOVEK.hpp"

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "app/CommandLine.hpp"
#include "app/DataFileReader.hpp"
#include "app/InputData.hpp"
#include "app/RunLog.hpp"
#include "app/RunSettings.hpp"
#include "app/TemporaryFiles.hpp"
#include "app/Usage.hpp"
#include "app/ZovekError.hpp"
#include "convert/BinaryFilesetPrefix.hpp"
#include "convert/PlinkBinaryConvertor.hpp"
#include "convert/PlinkConvertor.hpp"
#include "procedures/MaxT.hpp"
#include "procedures/MinP.hpp"
#include "procedures/PlannedOutputs.hpp"

namespace zovek {

namespace {

void runConversion(const std::vector<std::string>& args) {
    const ConversionCommandLine line = readConversionCommandLine(args);
    if (!line.bfilePrefix.empty()) {
        PlinkBinaryConvertor(line.bfilePrefix, line.outFile, line.traductionFile,
                             line.dataTypeOption);
    } else {
        PlinkConvertor(line.pedFile, line.mapFile, line.outFile, line.traductionFile,
                       line.dataTypeOption);
    }
}

/// Runs that count permutations need a seed; without "-r" one is drawn from the clock.
void completeSeed() {
    if (settings.randomParam != 0 || !drawsPermutations(settings)) return;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    settings.randomParam = static_cast<std::uint64_t>(std::rand());
    std::cout << "WARNING! You did not use the -r option to specify the random seed.\n"
              << "The following value was generated automatically: " << settings.randomParam
              << std::endl;
}

/// `name` without the first of `extensions` it ends in.
std::string withoutExtension(const std::string& name, std::initializer_list<const char*> extensions) {
    for (const std::string extension : extensions) {
        if (name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
            return name.substr(0, name.size() - extension.size());
        }
    }
    return name;
}

/// Runs that write a result file name it after the input file when "-o" was not given: the
/// data file without its last four characters, the fileset's prefix, the VCF without its
/// extension.
void completeResultName() {
    const bool writesResult = settings.executionOption == ExecutionOption::Sequential ||
                              settings.parallelStepOption == ParallelStepOption::Pstep3;
    if (!settings.outFile.empty() || !writesResult) return;
    const std::string& in = settings.inFile;
    std::string stem;
    switch (settings.inputOption) {
        case InputOption::DataFile:
            stem = in.size() < 4 ? in : in.substr(0, in.size() - 4);
            break;
        case InputOption::BinaryFileset:
            stem = binaryFilesetPrefix(in);
            break;
        case InputOption::Vcf:
            stem = withoutExtension(in, {".vcf.gz", ".vcf.bgz", ".vcf", ".bcf"});
            break;
    }
    settings.outFile = stem + "_output.txt";
}

void runAnalysis(const std::vector<std::string>& args, RunLog& log) {
    const AlgoOption algo = readAnalysisCommandLine(args);
    completeSeed();
    completeResultName();
    readInputData();
    resolveMarkerLists();
    log.noteInput();
    checkPlannedOutputs();
    switch (algo) {
        case AlgoOption::MaxT:
            MaxT();
            break;
        case AlgoOption::MinP:
            MinP(false);
            break;
        default:
            MinP(true);
            break;
    }
}

/// The log of a failed analysis, once the command line named it. The run has given its message;
/// a log that cannot be written adds only a line on standard error.
void writeLogOfFailure(const RunLog& log, int status, const std::string& error,
                       const std::string& detail) {
    try {
        log.write(status, error, detail);
    } catch (const ZovekError& logError) {
        std::cerr << "zovek: " << logError.what() << std::endl;
    }
}

}  // namespace

int runZovek(const std::vector<std::string>& args) {
    installTemporaryFileCleanup();
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        std::cout << (args[0] == "--help" ? usageText() : versionText());
        return 0;
    }
    if (args.size() == 2 && isConversionCommandLine(args) && args[1] == "--help") {
        std::cout << conversionUsageText();
        return 0;
    }
    const bool analysis = !isConversionCommandLine(args);
    RunLog log(args);
    try {
        if (analysis) {
            runAnalysis(args, log);
            log.write(0);
        } else {
            runConversion(args);
        }
        std::cout.flush();
        return 0;
    } catch (const ZovekError& error) {
        std::cout << error.what() << std::endl;
        if (!error.detail().empty()) std::cerr << "zovek: " << error.detail() << std::endl;
        if (args.size() < 2) std::cerr << "Run 'zovek --help' for the options." << std::endl;
        if (analysis) writeLogOfFailure(log, error.status(), error.what(), error.detail());
        return error.status();
    } catch (const std::bad_alloc&) {
        const char* const message = "ERROR! Not enough memory for this run";
        std::cout << message << std::endl;
        if (analysis) writeLogOfFailure(log, kErrorStatus, message, "");
        return kErrorStatus;
    }
}

}  // namespace zovek
