// Fuzz target of both command-line parsers: the input, split at NUL bytes, is the argument list
// after the program name (at most 64 arguments). A list starting with "--plink2zovek" goes to
// the conversion command line, every other one to the analysis command line.
#include <string>
#include <vector>

#include "FuzzSupport.hpp"
#include "app/CommandLine.hpp"
#include "app/RunSettings.hpp"

namespace {

/// What every accepted analysis command line guarantees to the rest of the run.
void checkAnalysisSettings(const std::vector<std::string>& args, zovek::AlgoOption algo) {
    using namespace zovek;
    if (algo == AlgoOption::Unset) zovek_fuzz::invariantBroken("no algorithm");
    if (settings.inFile != args.back())
        zovek_fuzz::invariantBroken("inFile is not the last argument");
    if (settings.dimensionParam != 1 && settings.dimensionParam != 2) {
        zovek_fuzz::invariantBroken("a dimension other than 1 or 2");
    }
    if (settings.executionOption == ExecutionOption::Unset ||
        settings.dataTypeOption == DataTypeOption::Unset ||
        settings.mainModeOption == MainModeOption::Unset) {
        zovek_fuzz::invariantBroken("a mandatory choice left unset");
    }
    if (settings.dataTypeOption == DataTypeOption::Multi && settings.traitAmount < 2) {
        zovek_fuzz::invariantBroken("multi-trait data with fewer than two traits");
    }
    if (!(settings.pvalParam > 0.0 && settings.pvalParam <= 1.0) ||
        !(settings.targetParam > 0.0 && settings.targetParam <= 0.5)) {
        zovek_fuzz::invariantBroken("a cut-off outside its range");
    }
    if (settings.expertHashTableParam == 0)
        zovek_fuzz::invariantBroken("a rank table without buckets");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zovek_fuzz::resetGlobals();
    const std::vector<std::string> args =
        size == 0 ? std::vector<std::string>{}
                  : zovek_fuzz::splitAtNul(
                        std::string_view(reinterpret_cast<const char*>(data), size), 64);
    zovek_fuzz::accepted([&] {
        if (zovek::isConversionCommandLine(args)) {
            const zovek::ConversionCommandLine line = zovek::readConversionCommandLine(args);
            if (line.outFile.empty() || line.traductionFile.empty()) {
                zovek_fuzz::invariantBroken("a conversion without its output files");
            }
        } else {
            checkAnalysisSettings(args, zovek::readAnalysisCommandLine(args));
        }
    });
    return 0;
}
