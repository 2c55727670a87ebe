// Reading of the individuals of a PLINK family file.
#include "convert/FamFileReader.hpp"

#include "convert/PlinkLineReader.hpp"
#include "convert/PlinkPhenotype.hpp"

namespace zovek {

FamTable readFamFile(const std::string& famFile, DataTypeOption dataTypeOption) {
    PlinkLineReader reader(famFile, "fam");
    FamTable table;
    while (reader.nextLine()) {
        const std::string_view family = reader.nextField();
        const std::string_view individual = reader.nextField();
        const std::string_view father = reader.nextField();
        const std::string_view mother = reader.nextField();
        const std::string_view sex = reader.nextField();
        const std::string_view phenotype = reader.nextField();
        // nextField gives an empty field once the line is used up, so testing the sixth also
        // catches every shorter line.
        if (phenotype.empty()) reader.fail("fewer than six fields");
        if (!reader.nextField().empty()) reader.fail("more than six fields");

        // Counted before the phenotype is judged, so a dropped individual still takes a position
        // and later ones stay aligned with their genotypes in the bed file.
        const std::size_t position = table.individualAmount++;
        table.family_vect.emplace_back(family);
        table.individual_vect.emplace_back(individual);
        // One known parent is enough to make a nonfounder. Both lists are filled before the drop
        // below, so they can hold individuals that are not kept.
        if (father != "0" || mother != "0") {
            table.nonfounder_vect.push_back(position);
        } else if (sex == "1") {
            table.male_founder_vect.push_back(position);
        }
        std::optional<std::string> trait =
            lineTrait(reader, family, individual, phenotype, dataTypeOption);
        if (!trait) {
            table.dropped_vect.push_back(position);
            continue;
        }
        // Grows in step with kept_vect: entry k of both describes the same individual.
        table.diagnostic_vect.push_back(std::move(*trait));
        table.kept_vect.push_back(position);
    }
    return table;
}

}  // namespace zovek
