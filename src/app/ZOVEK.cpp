// Run dispatch: command line, automatic seed, result name, input data, procedure.
#include "app/ZOVEK.hpp"

#include <iostream>

#include "app/ZovekError.hpp"

namespace zovek {

int runZovek(const std::vector<std::string>& args) {
    try {
        (void)args;
        return 0;
    } catch (const ZovekError& error) {
        std::cout << error.what() << std::endl;
        return error.status();
    }
}

}  // namespace zovek
