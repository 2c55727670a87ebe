// Runs one zovek analysis in-process with a chosen scan engine, for bench/engine_bench.sh:
//   bench_engine [--straightforward] [--lanes L] ZOVEK-ARGUMENTS...
// The engine and the lanes of a block are run settings, not command-line options, so this
// program sets them before handing the remaining arguments to the ordinary entry point.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/RunSettings.hpp"
#include "app/ZOVEK.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    while (!args.empty()) {
        if (args[0] == "--straightforward") {
            zovek::settings.engineOption = zovek::EngineOption::Straightforward;
            args.erase(args.begin());
        } else if (args[0] == "--lanes" && args.size() > 1) {
            zovek::settings.laneBlockParam = static_cast<std::uint16_t>(std::atoi(args[1].c_str()));
            args.erase(args.begin(), args.begin() + 2);
        } else {
            break;
        }
    }
    return zovek::runZovek(args);
}
