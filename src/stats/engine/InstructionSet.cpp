// The processor's features read once, and the version of the kernels chosen from them.
#include "stats/engine/InstructionSet.hpp"

#include <atomic>
#include <string>

#include "app/ZovekError.hpp"

namespace zovek {
namespace {

/// The widest version the processor runs.
InstructionSet widestSupported() { return supportedInstructionSets().back(); }

// The function-local static is built on the first call, so the choice is ready even when another
// file's static constructor asks for it. Reads and forced changes share this one atomic.
std::atomic<InstructionSet>& chosen() {
    static std::atomic<InstructionSet> set{widestSupported()};
    return set;
}

}  // namespace

bool processorRuns(InstructionSet set) {
    // Also valid before the static constructors have run.
    __builtin_cpu_init();
    switch (set) {
        case InstructionSet::Portable:
            return true;
        case InstructionSet::Avx2:
            // Must cover every feature in ZOVEK_AVX2_FEATURES, since the kernels are compiled with
            // all of them.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("fma");
        case InstructionSet::Avx512:
            // A processor with avx512f but no avx512vpopcntdq fails here and falls back to Avx2.
            return processorRuns(InstructionSet::Avx2) && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vpopcntdq");
    }
    return false;
}

// Keeps the narrow-to-wide order of kInstructionSets, which widestSupported() relies on when it
// takes the last entry; Portable always passes, so the list is never empty.
std::vector<InstructionSet> supportedInstructionSets() {
    std::vector<InstructionSet> sets;
    for (const InstructionSet set : kInstructionSets) {
        if (processorRuns(set)) sets.push_back(set);
    }
    return sets;
}

// Relaxed order is enough because no other data is published through this value.
InstructionSet activeInstructionSet() { return chosen().load(std::memory_order_relaxed); }

InstructionSet forceInstructionSet(InstructionSet set) {
    // Checked before the exchange, so a refused set leaves the current choice untouched.
    if (!processorRuns(set)) {
        throw ZovekError(std::string("ERROR! The ") + instructionSetName(set) +
                         " version of the fast engine cannot run on this processor");
    }
    return chosen().exchange(set, std::memory_order_relaxed);
}

const char* instructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::Portable:
            return "portable";
        case InstructionSet::Avx2:
            return "avx2";
        case InstructionSet::Avx512:
            return "avx512";
    }
    return "unknown";
}

}  // namespace zovek
