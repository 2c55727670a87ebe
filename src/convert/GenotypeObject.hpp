// The two alleles of one genotype of one individual at one marker, in the order read.
#pragma once

namespace zovek {

/// The allele code that marks a missing allele in a pedigree file.
constexpr char kMissingAllele = '0';

struct GenotypeObject {
    char base1;
    char base2;

    /// A genotype with a missing allele is stored as "0 0" and belongs to no genotype code.
    bool isMissing() const { return base1 == kMissingAllele; }
};

/// The genotype of two alleles in the order read; with a missing allele, the missing genotype.
inline GenotypeObject genotypeOf(char base1, char base2) {
    if (base1 == kMissingAllele || base2 == kMissingAllele) return {kMissingAllele, kMissingAllele};
    return {base1, base2};
}

}  // namespace zovek
