// Dropping and trait text of PLINK phenotypes.
#include "convert/PlinkPhenotype.hpp"

#include "app/ZovekError.hpp"

namespace zovek {

bool isDroppedPhenotype(std::string_view phenotype) {
    return phenotype[0] == 'N' || phenotype[0] == 'n';
}

std::string traitText(std::string_view phenotype, DataTypeOption dataTypeOption) {
    if (dataTypeOption != DataTypeOption::Binary) return std::string(phenotype);
    if (phenotype == "1") return "0";
    if (phenotype == "2") return "1";
    throw ZovekError("ERROR! This files does not contain proper binary data");
}

}  // namespace zovek
