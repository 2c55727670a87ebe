// The allele counts and first-occurrence order that the pedigree reader would find for one
// marker, rebuilt from the bed genotypes, and the genotype codes that follow from them.
#include "convert/BedMarkerCoding.hpp"

#include <algorithm>
#include <cstdint>

#include "convert/AlleleObject.hpp"
#include "convert/GenotypeCodes.hpp"

namespace zovek {

namespace {

constexpr std::size_t kBedGenotypes = 4;

using GenotypeCounts = std::array<std::uint64_t, kBedGenotypes>;

std::size_t index(BedGenotype genotype) { return static_cast<std::size_t>(genotype); }

/// Individuals per genotype, in one pass of comparisons that the compiler turns into vector
/// code.
GenotypeCounts countGenotypes(const std::vector<BedGenotype>& genotype_vect) {
    GenotypeCounts counts{};
    for (const BedGenotype genotype : genotype_vect) {
        counts[index(BedGenotype::HomozygousAllele1)] += genotype == BedGenotype::HomozygousAllele1;
        counts[index(BedGenotype::Missing)] += genotype == BedGenotype::Missing;
        counts[index(BedGenotype::Heterozygous)] += genotype == BedGenotype::Heterozygous;
        counts[index(BedGenotype::HomozygousAllele2)] += genotype == BedGenotype::HomozygousAllele2;
    }
    return counts;
}

/// The counts without the individuals at `positions`, usually few (dropped or with parents).
GenotypeCounts countsWithout(GenotypeCounts counts, const std::vector<BedGenotype>& genotype_vect,
                             const std::vector<std::size_t>& positions) {
    for (const std::size_t position : positions) --counts[index(genotype_vect[position])];
    return counts;
}

/// Whether PLINK's A1 allele is the bim allele of column 6; see writtenGenotypes.
bool swapsAlleles(const std::vector<BedGenotype>& genotype_vect, const FamTable& fam,
                  const GenotypeCounts& founders, ChromosomeKind chromosome) {
    const std::size_t homozygous1 = index(BedGenotype::HomozygousAllele1);
    const std::size_t homozygous2 = index(BedGenotype::HomozygousAllele2);
    if (chromosome == ChromosomeKind::Other) return founders[homozygous1] > founders[homozygous2];

    GenotypeCounts males{};
    for (const std::size_t male : fam.male_founder_vect) ++males[index(genotype_vect[male])];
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
std::array<GenotypeObject, kBedGenotypes> writtenGenotypes(
    const std::vector<BedGenotype>& genotype_vect, const FamTable& fam,
    const GenotypeCounts& founders, BimMarker marker) {
    const bool swapped = swapsAlleles(genotype_vect, fam, founders, marker.chromosome);
    const char first = swapped ? marker.allele2 : marker.allele1;
    const char second = swapped ? marker.allele1 : marker.allele2;

    std::array<GenotypeObject, kBedGenotypes> written{};
    written[index(BedGenotype::HomozygousAllele1)] = genotypeOf(marker.allele1, marker.allele1);
    written[index(BedGenotype::Missing)] = genotypeOf(kMissingAllele, kMissingAllele);
    written[index(BedGenotype::Heterozygous)] = genotypeOf(first, second);
    written[index(BedGenotype::HomozygousAllele2)] = genotypeOf(marker.allele2, marker.allele2);
    return written;
}

}  // namespace

BedMarkerCoding codeBedMarker(const std::vector<BedGenotype>& genotype_vect, const FamTable& fam,
                              BimMarker marker) {
    const GenotypeCounts all = countGenotypes(genotype_vect);
    const std::array<GenotypeObject, kBedGenotypes> written = writtenGenotypes(
        genotype_vect, fam, countsWithout(all, genotype_vect, fam.nonfounder_vect), marker);

    // The pedigree reader counts both alleles of every non-missing genotype of the kept
    // individuals in file order, appending an allele when first met. Counting each genotype
    // once with its number of kept individuals, in the order genotypes are first met, gives the
    // same counts and the same order.
    GenotypeCounts kept = countsWithout(all, genotype_vect, fam.dropped_vect);
    for (std::size_t genotype = 0; genotype < kBedGenotypes; ++genotype) {
        if (written[genotype].isMissing()) kept[genotype] = 0;
    }
    const std::size_t seen = static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [](std::uint64_t amount) { return amount > 0; }));
    std::vector<std::size_t> met_vect;
    for (auto individual = fam.kept_vect.begin(); met_vect.size() < seen; ++individual) {
        const std::size_t genotype = index(genotype_vect[*individual]);
        if (kept[genotype] > 0 &&
            std::find(met_vect.begin(), met_vect.end(), genotype) == met_vect.end()) {
            met_vect.push_back(genotype);
        }
    }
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
