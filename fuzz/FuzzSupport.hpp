// What the fuzz targets share: a private scratch folder per process for the files a reader
// opens, the splitting of a fuzz input into files at NUL bytes, the reset of the process-wide
// settings and tables, the rule that a ZovekError is an ordinary outcome, and the run and checks
// of the two PLINK conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"

/// The entry point every fuzz target defines, called by libFuzzer or by the corpus replay.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace zovek_fuzz {

/// The path of `name` in this process's scratch folder, which is created on first use and
/// removed when the process ends.
std::string scratchPath(const std::string& name);

/// Writes `bytes` to `path`, replacing what was there.
void writeFile(const std::string& path, std::string_view bytes);

/// Writes piece k to path k; the paths without a piece are removed, so that the reader finds
/// them absent and no file of an earlier input is read again.
void writeInputFiles(const std::vector<std::string>& paths, const std::vector<std::string>& pieces);

/// What a conversion of `type` data from `inputFiles` files of the scratch folder guarantees
/// about its two outputs (removed before it ran): when it `converted`, both exist and a binary
/// data file with an individual is one the analysis reads; otherwise neither exists and no
/// temporary file is left behind.
void checkConversion(bool converted, zovek::DataTypeOption type, std::size_t inputFiles,
                     const std::string& dataFile, const std::string& traductionFile);

/// The pieces of `bytes` between NUL bytes; the last piece takes the rest, NULs included, once
/// `maxPieces` are reached.
std::vector<std::string> splitAtNul(std::string_view bytes, std::size_t maxPieces);

/// Fresh run settings and input tables, as at the start of a process.
void resetGlobals();

/// Reports a broken invariant after a reader accepted its input, and aborts so that the fuzzer
/// keeps the input.
[[noreturn]] void invariantBroken(const std::string& what);

/// Runs `call`; a ZovekError is the reader refusing its input and ends the call normally, any
/// other exception escapes to the fuzzer as a finding. True when `call` returned.
template <class Call>
bool accepted(Call call) {
    try {
        call();
        return true;
    } catch (const zovek::ZovekError&) {
        return false;
    }
}

/// The input of a conversion target: the first byte picks the data type (low bit: continuous),
/// the rest holds the files named by `inputNames`, separated by NULs, the last one taking every
/// remaining byte; files the input does not reach are absent. Runs `convert(type, dataFile,
/// traductionFile)` on them and checks its outcome.
template <class Convert>
void fuzzConversion(const std::uint8_t* data, std::size_t size,
                    const std::vector<std::string>& inputNames, Convert convert) {
    if (size == 0) return;
    resetGlobals();
    const zovek::DataTypeOption type =
        (data[0] & 1) != 0 ? zovek::DataTypeOption::Continuous : zovek::DataTypeOption::Binary;
    const auto pieces = splitAtNul(
        std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), inputNames.size());
    const std::string dataFile = scratchPath("data.txt");
    const std::string traductionFile = scratchPath("traduction.txt");
    std::vector<std::string> paths;
    for (const std::string& name : inputNames) paths.push_back(scratchPath(name));
    // The outputs have no piece, so they are removed: only this conversion can make them.
    paths.push_back(dataFile);
    paths.push_back(traductionFile);
    writeInputFiles(paths, pieces);

    const bool converted = accepted([&] { convert(type, dataFile, traductionFile); });
    checkConversion(converted, type, pieces.size(), dataFile, traductionFile);
}

}  // namespace zovek_fuzz
