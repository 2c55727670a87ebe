// Marker-index sets: bucket membership, values sharing a bucket, and repeated values.
#include "procedures/HashMap.hpp"

#include <gtest/gtest.h>

namespace zovek {
namespace {

TEST(HashMap, ValuesSharingABucketAreBothMembers) {
    const HashMap set({7, 10007});
    EXPECT_TRUE(set.isInHashTable(7));
    EXPECT_TRUE(set.isInHashTable(10007));
    EXPECT_FALSE(set.isInHashTable(17));
    EXPECT_FALSE(set.isInHashTable(20007));
}

TEST(HashMap, EmptyAndRepeatedAndCustomBucketAmount) {
    EXPECT_FALSE(HashMap({}).isInHashTable(0));
    const HashMap repeated({3, 3});
    EXPECT_TRUE(repeated.isInHashTable(3));
    const HashMap small({5, 1005}, 1000);
    EXPECT_TRUE(small.isInHashTable(1005));
    EXPECT_FALSE(small.isInHashTable(2005));
}

}  // namespace
}  // namespace zovek
