// The instruction sets the fast engine is compiled for and the one choice among them made when
// the process starts: a portable version that runs on every x86-64 processor and faster
// versions for AVX2 and AVX-512. Every version gives the same bits; the wider ones are only
// faster. Each version's kernels are compiled with the features named here, and a version runs
// only where the processor has all of them.
#pragma once

#include <vector>

#if !defined(__x86_64__)
#error "The fast engine is written for x86-64 processors"
#endif

/// Target features of the AVX2 version (popcnt, bmi and fma come with every AVX2 processor; the
/// survival walks finish their quotients with explicit fused multiply-adds, which the build
/// never makes of its own: it contracts no expression).
#define ZOVEK_AVX2_FEATURES "avx2,bmi,popcnt,fma"
/// Target features of the AVX-512 version: 64-bit lanes of doubles and integers and the
/// vector popcount of the binary counting.
#define ZOVEK_AVX512_FEATURES "avx512f,avx512dq,avx512vpopcntdq,avx2,bmi,popcnt,fma"

namespace zovek {

enum class InstructionSet { Portable, Avx2, Avx512 };

/// Every version, the portable one first.
constexpr InstructionSet kInstructionSets[] = {InstructionSet::Portable, InstructionSet::Avx2,
                                               InstructionSet::Avx512};

/// Whether this processor (and operating system) runs the version.
bool processorRuns(InstructionSet set);

/// The versions this processor runs, the portable one first.
std::vector<InstructionSet> supportedInstructionSets();

/// The version the kernels use: the widest the processor runs, chosen once, unless a test
/// forced another.
InstructionSet activeInstructionSet();

/// Makes `set` the version of the kernels built from now on, so that tests can run every
/// version through whole runs; returns the version it replaces. Throws when the processor
/// cannot run it.
InstructionSet forceInstructionSet(InstructionSet set);

/// "portable", "avx2" or "avx512", for the run log, test names and benchmark reports.
const char* instructionSetName(InstructionSet set);

}  // namespace zovek
