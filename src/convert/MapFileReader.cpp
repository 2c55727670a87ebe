// Reading of the marker names of a PLINK map file.
#include "convert/MapFileReader.hpp"

#include "convert/PlinkLineReader.hpp"

namespace zovek {

std::vector<std::string> readMapFile(const std::string& mapFile) {
    PlinkLineReader reader(mapFile, "map");
    std::vector<std::string> snp_names;
    while (reader.nextLine()) {
        reader.nextField();  // chromosome
        const std::string_view name = reader.nextField();
        if (name.empty()) reader.fail("a marker line needs at least two fields");
        snp_names.emplace_back(name);
    }
    return snp_names;
}

}  // namespace zovek
