// The fam file reader keeps the family and the individual of every line, dropped ones included,
// and sorts the individuals into kept and dropped by their phenotype.
#include "convert/FamFileReader.hpp"

#include <gtest/gtest.h>

#include "TempFolder.hpp"

namespace zovek {
namespace {

using Names = std::vector<std::string>;
using Positions = std::vector<std::size_t>;

struct FamCase {
    DataTypeOption type;
    Positions kept;
    Names traits;
    Positions dropped;
};

TEST(FamFileReader, KeepsEveryLinesNamesAndSortsByPhenotype) {
    const TempFolder folder;
    // A blank line between the individuals does not count as one.
    folder.write("x.fam",
                 "f1 a 0 0 1 2\n"
                 "f1 b 0 0 2 0\n"
                 "\n"
                 "f2\tc\ta\tb\t1\t-9\n"
                 "f2 d 0 0 1 NA\n"
                 "f3 e 0 0 2 1\r\n");
    const FamCase cases[] = {
        {DataTypeOption::Binary, {0, 4}, {"1", "0"}, {1, 2, 3}},
        {DataTypeOption::Continuous, {0, 1, 4}, {"2", "0", "1"}, {2, 3}},
    };
    for (const FamCase& c : cases) {
        SCOPED_TRACE(c.type == DataTypeOption::Binary ? "binary" : "continuous");
        const FamTable table = readFamFile(folder.path("x.fam"), c.type);
        EXPECT_EQ(table.individualAmount, 5u);
        EXPECT_EQ(table.family_vect, (Names{"f1", "f1", "f2", "f2", "f3"}));
        EXPECT_EQ(table.individual_vect, (Names{"a", "b", "c", "d", "e"}));
        EXPECT_EQ(table.kept_vect, c.kept);
        EXPECT_EQ(table.diagnostic_vect, c.traits);
        EXPECT_EQ(table.dropped_vect, c.dropped);
        EXPECT_EQ(table.nonfounder_vect, (Positions{2}));
        EXPECT_EQ(table.male_founder_vect, (Positions{0, 3}));
    }
}

}  // namespace
}  // namespace zovek
