// Fuzz target of the top-file readers of a parallel maxT run. The first byte picks the dimension
// (low bit) and the number of markers of the data file (the other bits, 1 to 128); the rest is
// the top file. Every accepted record must name markers of the data file and hold a finite
// statistic of at least 0.
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "FuzzSupport.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "procedures/MaxT.hpp"

namespace {

using namespace zovek;

void checkIndex(std::uint64_t index) {
    if (index >= tables.snp_matrix.size()) {
        zovek_fuzz::invariantBroken("a marker index outside the data file");
    }
}

template <class Records>
void checkTopVect(const Records& top_vect) {
    if (top_vect.size() > 65535) zovek_fuzz::invariantBroken("more than 65535 kept results");
    for (const auto& record : top_vect) {
        // A statistic no scan gives (NaN, infinite, negative) would beat every permutation.
        if (!std::isfinite(record.testStatValue) || record.testStatValue < 0.0) {
            zovek_fuzz::invariantBroken("a statistic that no scan gives");
        }
        checkIndex(record.i);
        if constexpr (std::is_same_v<Records, std::vector<TestStat2DObject>>) checkIndex(record.j);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    zovek_fuzz::resetGlobals();
    const bool pairs = (data[0] & 1) != 0;
    settings.dimensionParam = pairs ? 2 : 1;
    tables.snp_matrix.resize(1 + (data[0] >> 1));
    settings.topFile = zovek_fuzz::scratchPath("topfile.txt");
    zovek_fuzz::writeFile(settings.topFile,
                          std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    zovek_fuzz::accepted([pairs] {
        if (pairs) {
            checkTopVect(MaxT::read2DTopFile());
        } else {
            checkTopVect(MaxT::read1DTopFile());
        }
    });
    return 0;
}
