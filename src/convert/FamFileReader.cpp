// Reading of the individuals of a PLINK family file.
#include "convert/FamFileReader.hpp"

#include "convert/PlinkLineReader.hpp"
#include "convert/PlinkPhenotype.hpp"

namespace zovek {

FamTable readFamFile(const std::string& famFile, DataTypeOption dataTypeOption) {
    PlinkLineReader reader(famFile, "fam");
    FamTable table;
    while (reader.nextLine()) {
        reader.nextField();  // family
        reader.nextField();  // individual
        const std::string_view father = reader.nextField();
        const std::string_view mother = reader.nextField();
        const std::string_view sex = reader.nextField();
        const std::string_view phenotype = reader.nextField();
        if (phenotype.empty()) reader.fail("fewer than six fields");
        if (!reader.nextField().empty()) reader.fail("more than six fields");

        const std::size_t position = table.individualAmount++;
        if (father != "0" || mother != "0") {
            table.nonfounder_vect.push_back(position);
        } else if (sex == "1") {
            table.male_founder_vect.push_back(position);
        }
        if (isDroppedPhenotype(phenotype)) {
            table.dropped_vect.push_back(position);
            continue;
        }
        table.diagnostic_vect.push_back(traitText(phenotype, dataTypeOption));
        table.kept_vect.push_back(position);
    }
    return table;
}

}  // namespace zovek
