// The texts of "zovek --help", "zovek --plink2zovek --help" and "zovek --version".
#pragma once

#include <string>

namespace zovek {

/// Usage summary: every option of both command lines, grouped, one line each, and examples.
std::string usageText();

/// The conversion's own usage, for "zovek --plink2zovek --help".
std::string conversionUsageText();

/// The version number, "1.0.0" say.
std::string versionNumber();

/// "zovek VERSION".
std::string versionText();

}  // namespace zovek
