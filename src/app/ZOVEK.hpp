// The program's entry point module: reads a command line, runs the chosen procedure or the
// PLINK conversion, and turns every error into its message and exit status.
#pragma once

#include <string>
#include <vector>

namespace zovek {

/// Runs zovek with the arguments that follow the program name; returns the exit status.
int runZovek(const std::vector<std::string>& args);

}  // namespace zovek
