// Allele order and genotype numbering of a marker.
#include "convert/GenotypeCodes.hpp"

#include <algorithm>

namespace zovek {

std::vector<GenotypeObject> listGenotypes(std::vector<AlleleObject> allele_vect) {
    // The stable sort keeps alleles of equal count in the order they were first met.
    std::stable_sort(allele_vect.begin(), allele_vect.end(), compareAlleleObjects);
    std::vector<GenotypeObject> traduct_vect;
    traduct_vect.reserve(allele_vect.size() * (allele_vect.size() + 1) / 2);
    for (std::size_t a = 0; a < allele_vect.size(); ++a) {
        for (std::size_t b = a; b < allele_vect.size(); ++b) {
            traduct_vect.push_back({allele_vect[a].base, allele_vect[b].base});
        }
    }
    return traduct_vect;
}

GenotypeCode genotypeCode(const std::vector<GenotypeObject>& traduct_vect,
                          const GenotypeObject& genotype) {
    if (genotype.isMissing()) return kMissingGenotype;
    for (std::size_t code = 0; code < traduct_vect.size(); ++code) {
        const GenotypeObject& listed = traduct_vect[code];
        if ((listed.base1 == genotype.base1 && listed.base2 == genotype.base2) ||
            (listed.base1 == genotype.base2 && listed.base2 == genotype.base1)) {
            return static_cast<GenotypeCode>(code);
        }
    }
    return kMissingGenotype;  // not reached: every counted genotype is listed
}

}  // namespace zovek
