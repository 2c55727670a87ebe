// Fuzz target of the permutation-file reader of parallel step 3. The first byte gives the
// number of files to read (1 to 8), the second the number of kept results of the top file; the
// rest holds the files one after another, separated by NUL bytes. Files the input does not
// reach are absent.
#include <string>
#include <vector>

#include "FuzzSupport.hpp"
#include "app/RunSettings.hpp"
#include "procedures/MaxT.hpp"

namespace {

/// The largest number of files an input asks for. Every name up to it is written or removed,
/// so that no file of an earlier input is read.
constexpr std::uint16_t kMaxFiles = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    using zovek::settings;
    zovek_fuzz::resetGlobals();
    settings.permFilesAmount = static_cast<std::uint16_t>(1 + (data[0] % kMaxFiles));
    const std::size_t entryAmount = data[1];
    settings.permFilesPrefix = zovek_fuzz::scratchPath("permut");

    const auto files =
        zovek_fuzz::splitAtNul(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2),
                               settings.permFilesAmount);
    std::vector<std::string> names;
    for (std::uint16_t number = 1; number <= kMaxFiles; ++number) {
        names.push_back(settings.permFilesPrefix + std::to_string(number) + ".txt");
    }
    zovek_fuzz::writeInputFiles(names, files);

    zovek_fuzz::accepted([entryAmount] {
        if (zovek::MaxT::readPermutFiles(entryAmount).size() != entryAmount) {
            zovek_fuzz::invariantBroken("counts of another length than the top file");
        }
    });
    return 0;
}
