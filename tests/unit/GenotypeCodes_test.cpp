// The allele order and genotype numbering that the conversions and the VCF reader share: by
// decreasing count, the first met first among equal counts, then (a1,a1), (a1,a2), ..., (an,an).
#include "convert/GenotypeCodes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zovek {
namespace {

struct Listing {
    const char* name;
    std::vector<AlleleObject> alleles;   ///< in the order first met
    std::vector<std::size_t> order;      ///< their positions in code order
    std::vector<std::string> genotypes;  ///< in code order
};

TEST(GenotypeCodes, AllelesByDecreasingCountThenFirstMet) {
    const Listing cases[] = {
        {"major first met", {{'A', 5}, {'G', 3}}, {0, 1}, {"AA", "AG", "GG"}},
        {"minor first met", {{'A', 2}, {'G', 6}}, {1, 0}, {"GG", "GA", "AA"}},
        {"tie", {{'T', 4}, {'C', 4}}, {0, 1}, {"TT", "TC", "CC"}},
        {"three with a tie behind",
         {{'A', 1}, {'C', 3}, {'G', 3}},
         {1, 2, 0},
         {"CC", "CG", "CA", "GG", "GA", "AA"}},
        {"monomorphic", {{'T', 8}}, {0}, {"TT"}},
        {"never genotyped", {}, {}, {}},
    };
    for (const Listing& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> amounts;
        for (const AlleleObject& allele : c.alleles) amounts.push_back(allele.amount);
        EXPECT_EQ(alleleCodeOrder(amounts), c.order);
        std::vector<std::string> listed;
        for (const GenotypeObject& genotype : listGenotypes(c.alleles)) {
            listed.push_back({genotype.base1, genotype.base2});
        }
        EXPECT_EQ(listed, c.genotypes);
    }
}

TEST(GenotypeCodes, RankedCodesNumberThePairsInListingOrder) {
    // Up to the 22 alleles whose codes stay within 254.
    for (std::size_t alleles = 1; alleles <= 22; ++alleles) {
        GenotypeCode next = 0;
        for (std::size_t a = 0; a < alleles; ++a) {
            for (std::size_t b = a; b < alleles; ++b) {
                EXPECT_EQ(rankedGenotypeCode(a, b, alleles), next) << alleles << ": " << a << b;
                EXPECT_EQ(rankedGenotypeCode(b, a, alleles), next) << alleles << ": " << b << a;
                ++next;
            }
        }
    }
    EXPECT_EQ(rankedGenotypeCode(21, 21, 22), 252);
}

TEST(GenotypeCodes, CodeOfAGenotypeInEitherAlleleOrder) {
    const std::vector<GenotypeObject> listed = listGenotypes({{'C', 1}, {'T', 3}});
    EXPECT_EQ(genotypeCode(listed, {'T', 'T'}), 0);
    EXPECT_EQ(genotypeCode(listed, {'C', 'T'}), 1);
    EXPECT_EQ(genotypeCode(listed, {'T', 'C'}), 1);
    EXPECT_EQ(genotypeCode(listed, {'C', 'C'}), 2);
    EXPECT_EQ(genotypeCode(listed, {kMissingAllele, kMissingAllele}), kMissingGenotype);
}

}  // namespace
}  // namespace zovek
