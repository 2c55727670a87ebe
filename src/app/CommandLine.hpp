// The two command lines: the analysis command line, which fills the run settings and checks
// them against each other in a fixed order, and the PLINK conversion command line.
#pragma once

#include <string>
#include <vector>

#include "app/RunSettings.hpp"

namespace zovek {

/// Reads the analysis command line (the arguments after the program name) into `settings`,
/// runs every check, and returns the algorithm chosen. Throws ZovekError with the message of
/// the first violation.
AlgoOption readAnalysisCommandLine(const std::vector<std::string>& args);

struct ConversionCommandLine {
    std::string bfilePrefix;  ///< binary fileset PREFIX.bed, PREFIX.bim, PREFIX.fam; empty for text
    std::string pedFile;
    std::string mapFile;
    std::string outFile;
    std::string traductionFile;
    DataTypeOption dataTypeOption = DataTypeOption::Unset;
};

/// Reads the conversion command line ("--plink2zovek" first) and runs its checks: either a
/// binary fileset ("-bfile") or a pedigree and a map file.
ConversionCommandLine readConversionCommandLine(const std::vector<std::string>& args);

/// True when the arguments ask for the PLINK conversion.
bool isConversionCommandLine(const std::vector<std::string>& args);

}  // namespace zovek
