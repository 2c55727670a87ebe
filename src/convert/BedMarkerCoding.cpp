// The allele counts and first-occurrence order that the pedigree reader would find for one
// marker, rebuilt from the bed genotypes, and the genotype codes that follow from them.
#include "convert/BedMarkerCoding.hpp"

#include <algorithm>
#include <cstdint>

#include "convert/AlleleObject.hpp"
#include "convert/GenotypeCodes.hpp"

namespace zovek {

namespace {

using GenotypeCounts = BedGenotypeCounts;

std::size_t index(BedGenotype genotype) { return static_cast<std::size_t>(genotype); }

/// The counts without the individuals at `positions`, usually few (dropped or with parents).
GenotypeCounts countsWithout(GenotypeCounts counts, const BedMarkerGenotypes& genotypes,
                             const std::vector<std::size_t>& positions) {
    for (const std::size_t position : positions) --counts[index(genotypes[position])];
    return counts;
}

/// Whether PLINK's A1 allele is the bim allele of column 6; see writtenGenotypes.
bool swapsAlleles(const BedMarkerGenotypes& genotypes, const FamTable& fam,
                  const GenotypeCounts& founders, ChromosomeKind chromosome) {
    const std::size_t homozygous1 = index(BedGenotype::HomozygousAllele1);
    const std::size_t homozygous2 = index(BedGenotype::HomozygousAllele2);
    if (chromosome == ChromosomeKind::Other) return founders[homozygous1] > founders[homozygous2];

    GenotypeCounts males{};
    for (const std::size_t male : fam.male_founder_vect) ++males[index(genotypes[male])];
    if (chromosome == ChromosomeKind::Y) return males[homozygous1] > males[homozygous2];
    const auto copiesOnX = [&](std::size_t homozygous) {
        return 2 * (founders[homozygous] - males[homozygous]) + males[homozygous];
    };
    return copiesOnX(homozygous1) > copiesOnX(homozygous2);
}

/// The genotypes as PLINK 1.9's recoding writes them in a pedigree file. Homozygotes and
/// missing genotypes ("0 0") leave no choice; a heterozygote is written with PLINK's A1 allele
/// first. Before recoding, PLINK makes A1 the minor allele: it swaps the two bim alleles when
/// column 5 has strictly more copies than column 6 among the founders (father and mother "0",
/// whatever their phenotype, dropped individuals included) with a genotype at this marker, and
/// keeps the bim order when both have as many copies or no founder is genotyped. A founder
/// carries two copies, except on X, where a male (sex "1") carries one, and on Y, where only
/// males count, with one copy each. A heterozygote adds one copy to both alleles or, in a male
/// on X or Y, none, so only the homozygotes decide. The heterozygote's first allele decides
/// the first occurrence, and with it the major allele, of a marker whose two alleles are
/// equally frequent among the kept individuals and whose first genotyped kept individual is
/// heterozygous. A genotype with the allele "0" of a monomorphic marker is missing in the
/// pedigree file.
std::array<GenotypeObject, kBedGenotypes> writtenGenotypes(const BedMarkerGenotypes& genotypes,
                                                           const FamTable& fam,
                                                           const GenotypeCounts& founders,
                                                           BimMarker marker) {
    const bool swapped = swapsAlleles(genotypes, fam, founders, marker.chromosome);
    const char first = swapped ? marker.allele2 : marker.allele1;
    const char second = swapped ? marker.allele1 : marker.allele2;

    std::array<GenotypeObject, kBedGenotypes> written{};
    written[index(BedGenotype::HomozygousAllele1)] = genotypeOf(marker.allele1, marker.allele1);
    written[index(BedGenotype::Missing)] = genotypeOf(kMissingAllele, kMissingAllele);
    written[index(BedGenotype::Heterozygous)] = genotypeOf(first, second);
    written[index(BedGenotype::HomozygousAllele2)] = genotypeOf(marker.allele2, marker.allele2);
    return written;
}

/// The genotypes of `bits` (bit g for genotype g) present in each byte of a bed marker.
constexpr std::array<std::uint8_t, 256> presentGenotypes() {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        for (std::size_t field = 0; field < 4; ++field) {
            table[byte] =
                static_cast<std::uint8_t>(table[byte] | 1u << ((byte >> (2 * field)) & 3));
        }
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kPresentGenotypes = presentGenotypes();

/// The `seen` genotypes that have kept individuals, in the order the kept individuals, in fam
/// order, first carry them. With every individual kept, a byte's table entry skips the bytes
/// that hold no genotype not met yet, which is nearly all of them.
std::vector<std::size_t> firstMetOrder(const BedMarkerGenotypes& genotypes, const FamTable& fam,
                                       const GenotypeCounts& kept, std::size_t seen) {
    std::vector<std::size_t> met_vect;
    unsigned unmet = 0;  ///< bit g: genotype g has kept individuals and is not met yet
    for (std::size_t genotype = 0; genotype < kBedGenotypes; ++genotype) {
        if (kept[genotype] > 0) unmet |= 1u << genotype;
    }
    const auto meet = [&](std::size_t individual) {
        const std::size_t genotype = index(genotypes[individual]);
        if ((unmet >> genotype & 1u) != 0) {
            met_vect.push_back(genotype);
            unmet &= ~(1u << genotype);
        }
    };
    if (!fam.dropped_vect.empty()) {
        for (auto individual = fam.kept_vect.begin(); met_vect.size() < seen; ++individual) {
            meet(*individual);
        }
        return met_vect;
    }
    const std::size_t individuals = genotypes.individuals();
    for (std::size_t byte = 0; met_vect.size() < seen; ++byte) {
        if ((kPresentGenotypes[genotypes.bytes()[byte]] & unmet) == 0) continue;
        const std::size_t last = std::min(individuals, 4 * byte + 4);
        for (std::size_t individual = 4 * byte; individual < last; ++individual) meet(individual);
    }
    return met_vect;
}

}  // namespace

BedMarkerCoding codeBedMarker(const BedMarkerGenotypes& genotypes, const FamTable& fam,
                              BimMarker marker) {
    const GenotypeCounts all = genotypes.counts();
    const std::array<GenotypeObject, kBedGenotypes> written = writtenGenotypes(
        genotypes, fam, countsWithout(all, genotypes, fam.nonfounder_vect), marker);

    // The pedigree reader counts both alleles of every non-missing genotype of the kept
    // individuals in file order, appending an allele when first met. Counting each genotype
    // once with its number of kept individuals, in the order genotypes are first met, gives the
    // same counts and the same order.
    GenotypeCounts kept = countsWithout(all, genotypes, fam.dropped_vect);
    for (std::size_t genotype = 0; genotype < kBedGenotypes; ++genotype) {
        if (written[genotype].isMissing()) kept[genotype] = 0;
    }
    const std::size_t seen = static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [](std::uint64_t amount) { return amount > 0; }));
    const std::vector<std::size_t> met_vect = firstMetOrder(genotypes, fam, kept, seen);
    std::vector<AlleleObject> allele_vect;
    for (const std::size_t genotype : met_vect) {
        countAllele(allele_vect, written[genotype].base1, kept[genotype]);
        countAllele(allele_vect, written[genotype].base2, kept[genotype]);
    }

    BedMarkerCoding coding{listGenotypes(allele_vect), {}};
    for (std::size_t genotype = 0; genotype < kBedGenotypes; ++genotype) {
        coding.code_vect[genotype] = kept[genotype] == 0
                                         ? kMissingGenotype
                                         : genotypeCode(coding.traduct_vect, written[genotype]);
    }
    return coding;
}

}  // namespace zovek
