// Conversion of a PLINK pedigree and map fileset into the zovek data file and a translation
// file of genotype codes.
#pragma once

#include <string>

#include "app/RunSettings.hpp"

namespace zovek {

class PlinkConvertor {
public:
    /// Runs the whole conversion and writes its summary on standard error (see
    /// writeConversionSummary); throws ZovekError on any failure.
    PlinkConvertor(const std::string& pedFile, const std::string& mapFile,
                   const std::string& dataFile, const std::string& traductionFile,
                   DataTypeOption dataTypeOption);
};

}  // namespace zovek
