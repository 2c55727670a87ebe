// The pedigree reader keeps no more genotypes of a line than the map file has markers, however
// many the line holds, and still counts them all for the count checks.
#include "convert/PedigreeReader.hpp"

#include <gtest/gtest.h>

#include "TempFolder.hpp"

namespace zovek {
namespace {

struct StoredLine {
    const char* name;
    std::size_t mapMarkers;
    std::size_t genotypes;  ///< on every line
};

TEST(PedigreeReader, KeepsAtMostTheMapsMarkersOfEveryLine) {
    const StoredLine cases[] = {
        {"line as long as the map", 3, 3},
        {"line far longer than the map", 2, 20000},
        {"line shorter than the map", 5, 3},
        {"empty map", 0, 4},
    };
    for (const StoredLine& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        std::string line = "f i 0 0 1 2";
        for (std::size_t k = 0; k < c.genotypes; ++k) line += k % 2 == 0 ? " A G" : " C C";
        folder.write("x.ped", line + "\n" + line + "\n");
        const PedigreeTable table =
            readPedigreeFile(folder.path("x.ped"), DataTypeOption::Binary, c.mapMarkers);
        const std::size_t stored = std::min(c.mapMarkers, c.genotypes);
        EXPECT_EQ(table.markerAmount(), c.genotypes);
        EXPECT_EQ(table.allele_matrix.size(), stored);
        ASSERT_EQ(table.snp_matrix.size(), 2u);
        for (const std::vector<GenotypeObject>& row : table.snp_matrix) {
            ASSERT_EQ(row.size(), stored);
            for (std::size_t k = 0; k < stored; ++k) {
                EXPECT_EQ(row[k].base1, k % 2 == 0 ? 'A' : 'C');
                EXPECT_EQ(row[k].base2, k % 2 == 0 ? 'G' : 'C');
            }
        }
        // Both lines counted at every stored marker: two alleles of each of two individuals.
        for (const std::vector<AlleleObject>& alleles : table.allele_matrix) {
            std::uint64_t total = 0;
            for (const AlleleObject& allele : alleles) total += allele.amount;
            EXPECT_EQ(total, 4u);
        }
    }
}

}  // namespace
}  // namespace zovek
