// Resolves the C library's exp and log behind their errno wrappers. GNU libm's exp and log set
// errno around an inner function chosen for the processor when the library loads; that inner
// function stays exported under its older names, and the dynamic linker hands out the same
// choice, so its results are those of std::exp and std::log bit for bit.
#include "stats/engine/LibraryMath.hpp"

#include <dlfcn.h>

#include <cmath>

namespace zovek {
namespace {

double standardExp(double x) { return std::exp(x); }
double standardLog(double x) { return std::log(x); }

MathFunction innerFunction(const char* name, MathFunction fallback) {
#if defined(__GLIBC__) && defined(__x86_64__)
    if (void* found = dlvsym(RTLD_DEFAULT, name, "GLIBC_2.15")) {
        return reinterpret_cast<MathFunction>(found);
    }
#else
    (void)name;
#endif
    return fallback;
}

}  // namespace

const LibraryMath& libraryMath() {
    static const LibraryMath functions{innerFunction("__exp_finite", standardExp),
                                       innerFunction("__log_finite", standardLog)};
    return functions;
}

}  // namespace zovek
