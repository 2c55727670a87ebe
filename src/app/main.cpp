// The zovek executable: hands its arguments to the entry point module.
#include <string>
#include <vector>

#include "app/ZOVEK.hpp"

int main(int argc, char** argv) {
    return zovek::runZovek(std::vector<std::string>(argv + 1, argv + argc));
}
