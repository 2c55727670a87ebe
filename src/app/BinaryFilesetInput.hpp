// The subjects of a PLINK binary fileset ("--bfile"): the individuals of the fam file with a
// phenotype (its own column 6, or "--pheno"), their genotypes coded marker by marker exactly as
// the binary fileset conversion codes them, so that both routes give the same analysis.
#pragma once

namespace zovek {

/// Reads the fileset `settings.inFile` (a prefix, or one of its three file names) and the
/// phenotypes into `tables`.
void readBinaryFilesetInput();

}  // namespace zovek
