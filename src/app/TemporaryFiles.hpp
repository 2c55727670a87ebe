// The temporary files of the output files still being written: a fixed table of their names
// that the handlers of SIGTERM and SIGINT empty with unlink before the run ends with the
// signal's own status, the holding back of both signals while a pair of files is renamed, and
// the removal of temporary files that killed runs left behind.
#pragma once

#include <csignal>
#include <string>

namespace zovek {

/// Marks the temporary file of an output file: "NAME.zovek-tmp-PID".
inline constexpr char kTemporaryMarker[] = ".zovek-tmp-";
/// Marks the earlier content of an output file kept while a pair of files is renamed:
/// "NAME.zovek-old-PID".
inline constexpr char kKeptMarker[] = ".zovek-old-";

/// `target` + `marker` + the process id of this run.
std::string temporaryName(const std::string& target, const char* marker);

/// Installs the handlers of SIGTERM and SIGINT, once at the start of a run: they remove every
/// registered temporary file, then end the run by the signal's default action, so that its
/// status stays 128 + signal. A signal the run was started with ignored stays ignored.
void installTemporaryFileCleanup();

/// Removes every registered temporary file; async-signal-safe, for the handlers of signals
/// that end the run.
void removeRegisteredTemporaryFiles();

/// Removes the temporary and kept files of `target` ("NAME.zovek-tmp-PID", "NAME.zovek-old-PID"
/// beside it) whose process no longer exists, as a run killed by SIGKILL leaves them. The files
/// of live processes, this one included, stay.
void removeStaleTemporaryFiles(const std::string& target);

/// Registers a temporary file for removal by the signal handlers for as long as it lives. The
/// table has room for a few files of at most PATH_MAX bytes; a file that finds no room is left
/// to its owner alone.
class TemporaryFileRegistration {
  public:
    explicit TemporaryFileRegistration(const std::string& path);
    ~TemporaryFileRegistration();

    TemporaryFileRegistration(const TemporaryFileRegistration&) = delete;
    TemporaryFileRegistration& operator=(const TemporaryFileRegistration&) = delete;

  private:
    int slot_;  ///< index in the table, or -1 without room
};

/// Holds SIGTERM and SIGINT back in the calling thread while it lives; a signal that arrives
/// meanwhile takes effect when it ends.
class TerminationSignalsHeld {
  public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();

    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

}  // namespace zovek
