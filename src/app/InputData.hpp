// The subjects of the run from the source the command line names: the data file, a PLINK
// binary fileset or a VCF/BCF file, each read into the same input tables.
#pragma once

namespace zovek {

/// Reads `settings.inFile` as `settings.inputOption` says into `tables`, with the stratum and
/// covariate files of the run, then completes the tables with the strata and residuals.
void readInputData();

}  // namespace zovek
