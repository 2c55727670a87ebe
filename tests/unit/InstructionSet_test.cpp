// The choice of the kernels' instruction-set version: the widest the processor runs unless a
// test forces another, and no version forced that the processor cannot run.
#include "stats/engine/InstructionSet.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/ZovekError.hpp"

namespace zovek {
namespace {

// Checks how the kernels' instruction-set version is chosen, forced and refused. The list of
// supported versions begins with the portable one and ends with the one active by default. The
// active version is state shared by these tests, so the test that forces versions puts the widest
// back after each one, and the first test holds only while nothing else is left forced.
TEST(InstructionSet, TheWidestSupportedVersionIsActiveAndThePortableOneAlwaysRuns) {
    const std::vector<InstructionSet> supported = supportedInstructionSets();
    ASSERT_FALSE(supported.empty());
    EXPECT_EQ(supported.front(), InstructionSet::Portable);
    EXPECT_EQ(activeInstructionSet(), supported.back());
    for (const InstructionSet set : supported) EXPECT_TRUE(processorRuns(set));
}

TEST(InstructionSet, ForcingAVersionReturnsTheOneItReplaces) {
    const InstructionSet widest = activeInstructionSet();
    for (const InstructionSet set : supportedInstructionSets()) {
        // Forcing returns the version active until then, which is the widest in each round only
        // because the round before restored it.
        EXPECT_EQ(forceInstructionSet(set), widest);
        EXPECT_EQ(activeInstructionSet(), set);
        EXPECT_EQ(forceInstructionSet(widest), set);
    }
    EXPECT_EQ(activeInstructionSet(), widest);
}

TEST(InstructionSet, AVersionTheProcessorCannotRunIsRefused) {
    const InstructionSet before = activeInstructionSet();
    for (const InstructionSet set : kInstructionSets) {
        // On a processor that runs every version, each round ends here and no refusal is
        // exercised.
        if (processorRuns(set)) continue;
        try {
            forceInstructionSet(set);
            ADD_FAILURE() << instructionSetName(set) << " was accepted";
        } catch (const ZovekError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("ERROR! The ") +
                                                     instructionSetName(set) +
                                                     " version of the fast engine cannot run on "
                                                     "this processor");
        }
        // A refused call must leave the active version as it was, not switch first and throw
        // afterwards.
        EXPECT_EQ(activeInstructionSet(), before);
    }
}

TEST(InstructionSet, EveryVersionHasItsOwnName) {
    std::set<std::string> names;
    for (const InstructionSet set : kInstructionSets) names.insert(instructionSetName(set));
    // The set drops duplicates, so two versions sharing a name would leave too few entries.
    EXPECT_EQ(names, (std::set<std::string>{"portable", "avx2", "avx512"}));
}

}  // namespace
}  // namespace zovek
