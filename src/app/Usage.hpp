// The texts of "zovek --help" and "zovek --version".
#pragma once

#include <string>

namespace zovek {

/// Usage summary: every option of both command lines, grouped, one line each, and examples.
std::string usageText();

/// "zovek VERSION".
std::string versionText();

}  // namespace zovek
