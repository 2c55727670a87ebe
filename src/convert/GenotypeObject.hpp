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

}  // namespace zovek
