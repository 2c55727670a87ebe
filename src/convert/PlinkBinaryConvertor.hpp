// Conversion of a PLINK binary fileset (PREFIX.bed, PREFIX.bim, PREFIX.fam) into the zovek data
// file and a translation file of genotype codes, the same two files the text conversion writes
// from the pedigree and map files PLINK would recode from that fileset.
#pragma once

#include <string>

#include "app/RunSettings.hpp"

namespace zovek {

class PlinkBinaryConvertor {
  public:
    /// Runs the whole conversion of the fileset `givenPrefix` names (see binaryFilesetPrefix)
    /// and writes its summary on standard error (see writeConversionSummary); throws ZovekError
    /// on any failure.
    PlinkBinaryConvertor(const std::string& givenPrefix, const std::string& dataFile,
                         const std::string& traductionFile, DataTypeOption dataTypeOption);
};

}  // namespace zovek
