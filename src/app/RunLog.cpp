// The lines of the run log and where their values come from.
#include "app/RunLog.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/AtomicOutputFile.hpp"
#include "app/ConfounderFiles.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/SubjectTableBuilder.hpp"
#include "app/Usage.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/HashMap.hpp"
#include "procedures/PlannedOutputs.hpp"
#include "procedures/StatisticSelection.hpp"
#include "procedures/TraitShuffle.hpp"
#include "procedures/WorkerPool.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek {

namespace {

// Also the fallback of the system lookups below, so that a failed lookup costs the log one value
// and not the whole file.
constexpr const char* kUnknown = "-";

// The empty argument is refused first: `all_of` is true over an empty range, and an empty word
// written without quotes would vanish from the command line.
bool plainShellWord(const std::string& arg) {
    return !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string("_./,:=+@%^-").find(c) != std::string::npos;
    });
}

std::string workingFolder() {
    // With an `error_code` the call reports a failure instead of throwing, for example when the
    // working folder has been deleted.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? kUnknown : folder.string();
}

std::string hostName() {
    // The zeroed array and the byte held back from `gethostname` keep the name null-terminated
    // even when a long one is cut without a terminator.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return kUnknown;
    return name;
}

/// The threads of the scans and counts: the fast engine's workers, one for the straightforward
/// engine.
std::string threadsUsed() {
    if (settings.engineOption == EngineOption::Straightforward) return "1";
    return std::to_string(std::min(threadAmountOfRun(), WorkerPool::kMaxWorkers));
}

std::string instructionSet() {
    if (settings.engineOption == EngineOption::Straightforward) return kUnknown;
    return instructionSetName(activeInstructionSet());
}

/// The seed `srand` takes, which "-r" given that value reproduces: drawn from the clock when
/// "-r" was not given. Runs without permutations have none, and neither has a run that failed
/// before its seed was known.
std::string seedUsed() {
    // Zero stands for a seed not yet known, so it is tested before `generatorSeed` is asked.
    if (!drawsPermutations(settings) || settings.randomParam == 0) return kUnknown;
    return std::to_string(generatorSeed(settings.randomParam));
}

/// `text` on one line: a message of several lines has its line ends turned into blanks.
std::string oneLine(std::string text) {
    // A line end left in a value would start a new line that reads like another key.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::uint64_t candidatesOfScan() {
    // Dimension 2 counts marker pairs, every other value single markers. `HashMap::hashTableSize`
    // is read at the time of the call, so it must already have its value for this run.
    if (settings.dimensionParam == 2) {
        return CandidateEnumeration<MarkerPair>(HashMap::hashTableSize).count();
    }
    return CandidateEnumeration<Marker>(HashMap::hashTableSize).count();
}

}  // namespace

std::string shellQuoted(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) {
        // An empty `line` means the first word: even an empty argument adds two quotes, so later
        // words always find text before them.
        if (!line.empty()) line += ' ';
        if (plainShellWord(arg)) {
            line += arg;
            continue;
        }
        line += '\'';
        for (const char c : arg) {
            if (c == '\'') {
                // Nothing can be escaped inside single quotes, so the quoting is closed, an
                // escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
                line += "'\\''";
            } else {
                line += c;
            }
        }
        line += '\'';
    }
    return line;
}

std::string utcTimestamp(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The count of missing traits belongs to the process and keeps growing from run to run, so its
// value is noted here. The log must therefore be constructed before the input is read, or
// `noteInput` would miss subjects.
RunLog::RunLog(const std::vector<std::string>& args)
    : command_("zovek " + shellQuoted(args)),
      folder_(workingFolder()),
      started_(std::time(nullptr)),
      missingTraitsBefore_(missingTraitSubjects()) {}

void RunLog::noteInput() {
    Input input;
    input.subjectsKept = visitTraitTable([](const auto& trait) { return subjectAmount(trait); });
    // The kept subjects plus those left out on either ground: 100 kept, 3 more missing traits than
    // at the start and 2 left out by the confounder files make 105 read.
    input.subjectsRead = input.subjectsKept + (missingTraitSubjects() - missingTraitsBefore_) +
                         confounderFiles.leftOutSubjects();
    input.markers = tables.snp_names.size();
    input.candidates = candidatesOfScan();
    // Assigned only when every count is known: if a step above throws, `input_` stays empty and
    // `write` gives "-" for all four.
    input_ = input;
}

void RunLog::write(int status, const std::string& error, const std::string& detail) const {
    if (settings.logFile.empty()) return;
    AtomicOutputFile file(settings.logFile, logFileOpenFailure());
    std::ostream& out = file.stream();
    const auto known = [&](std::uint64_t Input::*value) {
        return input_ ? std::to_string((*input_).*value) : std::string(kUnknown);
    };
    out << "version: " << versionNumber() << '\n'
        << "command: " << command_ << '\n'
        << "folder: " << folder_ << '\n'
        << "started: " << utcTimestamp(started_) << '\n'
        << "ended: " << utcTimestamp(std::time(nullptr)) << '\n'
        << "host: " << hostName() << '\n'
        << "threads: " << threadsUsed() << '\n'
        << "instruction set: " << instructionSet() << '\n'
        << "seed: " << seedUsed() << '\n'
        << "permutations: " << settings.permutationParam << '\n'
        << "subjects read: " << known(&Input::subjectsRead) << '\n'
        << "subjects kept: " << known(&Input::subjectsKept) << '\n'
        << "markers: " << known(&Input::markers) << '\n'
        << "candidates: " << known(&Input::candidates) << '\n';
    // A failed run may have stopped before writing its planned files, so they are listed only for
    // status 0.
    if (status == 0) {
        for (const PlannedOutputObject& output : plannedOutputs()) {
            // The log is still being written at this point, so its size would not be the final
            // one.
            if (output.path == settings.logFile) continue;
            out << "file written: " << output.path;
            std::error_code sizeError;
            // A file whose size cannot be read is still listed, without its bytes, instead of
            // ending the log with an exception.
            const std::uintmax_t bytes = std::filesystem::file_size(output.path, sizeError);
            if (!sizeError) out << " (" << bytes << " bytes)";
            out << '\n';
        }
    }
    out << "status: " << status << '\n';
    if (!error.empty()) out << "error: " << oneLine(error) << '\n';
    if (!detail.empty()) out << "error detail: " << oneLine(detail) << '\n';
    // Comes last, once every line is in the stream.
    file.commit();
}

}  // namespace zovek
