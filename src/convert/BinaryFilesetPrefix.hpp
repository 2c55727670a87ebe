// The prefix of a PLINK binary fileset as "-bfile" gives it: "study" for study.bed, study.bim
// and study.fam, or one of the three file names, "study.bed", which stands for the same prefix.
#pragma once

#include <string>

namespace zovek {

/// `given`, or `given` without its extension when it ends in ".bed", ".bim" or ".fam" and
/// `given`.bed does not exist. Throws ZovekError naming every file it looked for when no file
/// of the fileset exists.
std::string binaryFilesetPrefix(const std::string& given);

}  // namespace zovek
