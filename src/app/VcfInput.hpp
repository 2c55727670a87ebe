// The subjects of a VCF or BCF file ("--vcf"): the GT calls of every sample with a phenotype,
// coded per marker as the PLINK conversion codes its markers.
#pragma once

namespace zovek {

/// Reads `settings.inFile` (VCF or BCF, plain, gzip or bgzip) and the phenotypes of
/// `settings.phenoFile` into `tables`.
void readVcfInput();

}  // namespace zovek
