// Reading of the markers of a PLINK bim file.
#include "convert/BimFileReader.hpp"

#include <cctype>

#include "convert/PlinkLineReader.hpp"

namespace zovek {

namespace {

/// PLINK's names of the X and Y chromosomes, in any case and with or without "chr": X or 23,
/// Y or 24.
ChromosomeKind chromosomeKind(std::string_view field) {
    std::string name;
    for (const char c : field)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.compare(0, 3, "CHR") == 0) name.erase(0, 3);
    if (name == "X" || name == "23") return ChromosomeKind::X;
    if (name == "Y" || name == "24") return ChromosomeKind::Y;
    return ChromosomeKind::Other;
}

char readAllele(PlinkLineReader& reader) {
    const std::string_view field = reader.nextField();
    if (field.empty()) reader.fail("fewer than six fields");
    if (field.size() > 1) {
        reader.fail("the allele " + std::string(field) + " is longer than one character");
    }
    return field[0];
}

}  // namespace

BimTable readBimFile(const std::string& bimFile) {
    PlinkLineReader reader(bimFile, "bim");
    BimTable table;
    while (reader.nextLine()) {
        const ChromosomeKind chromosome = chromosomeKind(reader.nextField());
        const std::string_view name = reader.nextField();
        reader.nextField();  // genetic distance
        reader.nextField();  // position
        const char allele1 = readAllele(reader);
        const char allele2 = readAllele(reader);
        if (!reader.nextField().empty()) reader.fail("more than six fields");
        table.snp_names.emplace_back(name);
        table.bim_marker_vect.push_back({chromosome, allele1, allele2});
    }
    return table;
}

}  // namespace zovek
