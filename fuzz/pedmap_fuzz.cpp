// Fuzz target of the conversion of a PLINK pedigree and map file pair. The first byte picks the
// data type (low bit: continuous); the rest is the pedigree file, then after a NUL the map
// file. Without a NUL the map file is absent.
#include "FuzzSupport.hpp"
#include "convert/PlinkConvertor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string ped = zovek_fuzz::scratchPath("in.ped");
    const std::string map = zovek_fuzz::scratchPath("in.map");
    zovek_fuzz::fuzzConversion(
        data, size, {"in.ped", "in.map"},
        [&](zovek::DataTypeOption type, const std::string& out, const std::string& traduction) {
            zovek::PlinkConvertor(ped, map, out, traduction, type);
        });
    return 0;
}
