// Fuzz target of the conversion of a PLINK binary fileset. The first byte picks the data type
// (low bit: continuous); the rest is the .fam file, then after a NUL the .bim file, then after
// another NUL the .bed file, which takes every remaining byte, NULs included. Files the input
// does not reach are absent.
#include "FuzzSupport.hpp"
#include "convert/PlinkBinaryConvertor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string prefix = zovek_fuzz::scratchPath("in");
    zovek_fuzz::fuzzConversion(
        data, size, {"in.fam", "in.bim", "in.bed"},
        [&](zovek::DataTypeOption type, const std::string& out, const std::string& traduction) {
            zovek::PlinkBinaryConvertor(prefix, out, traduction, type);
        });
    return 0;
}
