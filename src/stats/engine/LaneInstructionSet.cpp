// Run-time detection of the vector instruction sets the block kernels can use.
#include "stats/engine/LaneInstructionSet.hpp"

namespace zovek {
namespace {

// Asks for fewer features than the InstructionSet overload: avx512f with bmi is enough for Avx512
// here, without avx512dq or avx512vpopcntdq.
bool processorRuns(LaneInstructionSet set) {
    switch (set) {
        case LaneInstructionSet::Portable:
            return true;
#if defined(__x86_64__)
        case LaneInstructionSet::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
        case LaneInstructionSet::Avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("bmi");
#endif
        // Outside x86-64 the two vector cases are compiled out and land here, leaving Portable as
        // the one supported version.
        default:
            return false;
    }
}

}  // namespace

std::vector<LaneInstructionSet> supportedLaneInstructionSets() {
    std::vector<LaneInstructionSet> sets;
    // Listed from narrowest to widest, because bestLaneInstructionSet() takes the last entry;
    // Portable always passes, so that entry exists.
    for (LaneInstructionSet set :
         {LaneInstructionSet::Portable, LaneInstructionSet::Avx2, LaneInstructionSet::Avx512}) {
        if (processorRuns(set)) sets.push_back(set);
    }
    return sets;
}

LaneInstructionSet bestLaneInstructionSet() { return supportedLaneInstructionSets().back(); }

const char* laneInstructionSetName(LaneInstructionSet set) {
    switch (set) {
        case LaneInstructionSet::Avx2:
            return "avx2";
        case LaneInstructionSet::Avx512:
            return "avx512";
        // Portable shares this branch with values outside the enumeration.
        default:
            return "portable";
    }
}

}  // namespace zovek
