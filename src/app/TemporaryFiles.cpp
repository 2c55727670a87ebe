// The table of temporary files, the termination handlers that empty it, and the removal of the
// temporary files of runs that no longer exist.
#include "app/TemporaryFiles.hpp"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace zovek {

namespace {

/// Output files open at the same time: a conversion writes two, the procedures one at a time.
constexpr std::size_t kSlotAmount = 16;

enum SlotState : int { kFree, kFilling, kRegistered };

/// A name the handlers may read at any moment: they read it only once its state says it is
/// complete, and its state changes atomically.
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers read the slot states");

Slot slots[kSlotAmount];

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT};

/// Calls only async-signal-safe functions: unlink, sigaction, raise.
void removeTemporaryFilesAndEnd(int signal) {
    removeRegisteredTemporaryFiles();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // The signal stays blocked while its handler runs: it ends the run as soon as this returns.
    raise(signal);
}

/// The process id that the rest of a file name gives, or 0 when the rest is not one.
pid_t processOf(std::string_view rest) {
    if (rest.empty() || rest[0] == '-') return 0;
    int pid = 0;
    const char* end = rest.data() + rest.size();
    const auto [stop, error] = std::from_chars(rest.data(), end, pid);
    return error == std::errc() && stop == end ? pid : 0;
}

bool isDeadProcess(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void removeRegisteredTemporaryFiles() {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kRegistered) unlink(slot.path);
    }
}

std::string temporaryName(const std::string& target, const char* marker) {
    return target + marker + std::to_string(getpid());
}

void installTemporaryFileCleanup() {
    for (const int signal : kTerminationSignals) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporaryFilesAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
    }
}

void removeStaleTemporaryFiles(const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path targetPath(target);
    const fs::path folder = targetPath.has_parent_path() ? targetPath.parent_path() : ".";
    const std::string name = targetPath.filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string entryName = entry->path().filename().string();
        for (const char* marker : {kTemporaryMarker, kKeptMarker}) {
            const std::string stem = name + marker;
            if (entryName.compare(0, stem.size(), stem) != 0) continue;
            const pid_t pid = processOf(std::string_view(entryName).substr(stem.size()));
            if (pid != getpid() && isDeadProcess(pid)) unlink(entry->path().c_str());
        }
    }
}

TemporaryFileRegistration::TemporaryFileRegistration(const std::string& path) : slot_(-1) {
    if (path.size() >= PATH_MAX) return;
    for (std::size_t k = 0; k < kSlotAmount; ++k) {
        int expected = kFree;
        if (slots[k].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
            std::memcpy(slots[k].path, path.c_str(), path.size() + 1);
            slots[k].state.store(kRegistered, std::memory_order_release);
            slot_ = static_cast<int>(k);
            return;
        }
    }
}

TemporaryFileRegistration::~TemporaryFileRegistration() {
    if (slot_ >= 0) slots[slot_].state.store(kFree, std::memory_order_release);
}

TerminationSignalsHeld::TerminationSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kTerminationSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace zovek
