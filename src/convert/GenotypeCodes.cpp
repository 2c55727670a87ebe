// Allele order and genotype numbering of a marker.
#include "convert/GenotypeCodes.hpp"

#include <algorithm>
#include <numeric>

namespace zovek {

// Sorts positions rather than counts, so the result indexes the caller's allele list: counts 3, 9,
// 3 give the order 1, 0, 2.
std::vector<std::size_t> alleleCodeOrder(const std::vector<std::uint64_t>& amounts) {
    std::vector<std::size_t> order(amounts.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps alleles of equal count in the order they were first met.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return amounts[a] > amounts[b]; });
    return order;
}

std::vector<GenotypeObject> listGenotypes(const std::vector<AlleleObject>& allele_vect) {
    std::vector<std::uint64_t> amounts;
    amounts.reserve(allele_vect.size());
    for (const AlleleObject& allele : allele_vect) amounts.push_back(allele.amount);
    const std::vector<std::size_t> order = alleleCodeOrder(amounts);
    const std::size_t alleles = order.size();
    // The number of unordered pairs, an allele with itself included: 3 alleles give 3 * 4 / 2 = 6
    // genotypes.
    std::vector<GenotypeObject> traduct_vect(alleles * (alleles + 1) / 2);
    for (std::size_t a = 0; a < alleles; ++a) {
        for (std::size_t b = a; b < alleles; ++b) {
            // With b starting at a, each pair is visited once and fills its own slot. For 3
            // alleles the pairs (0,0), (0,1), (0,2), (1,1), (1,2), (2,2) get the codes 0 to 5.
            traduct_vect[static_cast<std::size_t>(rankedGenotypeCode(a, b, alleles))] = {
                allele_vect[order[a]].base, allele_vect[order[b]].base};
        }
    }
    return traduct_vect;
}

GenotypeCode genotypeCode(const std::vector<GenotypeObject>& traduct_vect,
                          const GenotypeObject& genotype) {
    // Must precede the search, since the missing genotype has no entry in the list.
    if (genotype.isMissing()) return kMissingGenotype;
    for (std::size_t code = 0; code < traduct_vect.size(); ++code) {
        const GenotypeObject& listed = traduct_vect[code];
        // A heterozygote is listed once, with its more frequent allele first, so both orders have
        // to be compared.
        if ((listed.base1 == genotype.base1 && listed.base2 == genotype.base2) ||
            (listed.base1 == genotype.base2 && listed.base2 == genotype.base1)) {
            return static_cast<GenotypeCode>(code);
        }
    }
    return kMissingGenotype;  // not reached: every counted genotype is listed
}

}  // namespace zovek
