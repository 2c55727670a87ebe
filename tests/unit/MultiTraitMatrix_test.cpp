// A multi-trait row moves whole when subjects are swapped.
#include <gtest/gtest.h>

#include "app/InputTables.hpp"

namespace zovek {
namespace {

TEST(MultiTraitMatrix, SwapRowsMovesEveryTraitOfTheSubject) {
    MultiTraitMatrix m(2);
    m.appendRow({1.0, 2.0});
    m.appendRow({3.0, 4.0});
    m.appendRow({5.0, 6.0});
    ASSERT_EQ(m.rows(), 3u);
    m.swapRows(0, 2);
    EXPECT_EQ(m.value(0, 0), 5.0);
    EXPECT_EQ(m.value(0, 1), 6.0);
    EXPECT_EQ(m.value(2, 0), 1.0);
    EXPECT_EQ(m.value(2, 1), 2.0);
    EXPECT_EQ(m.row(1)[1], 4.0);
}

}  // namespace
}  // namespace zovek
