// Missing phenotypes, trait texts and the fault of an improper binary phenotype.
#include "convert/PlinkPhenotype.hpp"

#include "app/TextFields.hpp"
#include "convert/PlinkLineReader.hpp"

namespace zovek {

// Sorts a phenotype into missing, valid or improper, by exact text and without parsing numbers.
// lineTrait joins the steps for one line of a file: the missing test, then the conversion, then
// the fault raised through the reader.
bool isMissingPhenotype(std::string_view phenotype, DataTypeOption dataTypeOption) {
    // The empty test comes first because phenotype[0] needs a character. Only the exact text "-9"
    // is missing: "-9.0" is kept for continuous data and improper for binary.
    if (phenotype.empty() || phenotype[0] == 'N' || phenotype[0] == 'n' || phenotype == "-9") {
        return true;
    }
    return dataTypeOption == DataTypeOption::Binary && phenotype == "0";
}

std::optional<std::string> traitText(std::string_view phenotype, DataTypeOption dataTypeOption) {
    if (dataTypeOption != DataTypeOption::Binary) return std::string(phenotype);
    if (phenotype == "1") return "0";
    if (phenotype == "2") return "1";
    return std::nullopt;
}

std::string binaryPhenotypeFault(std::string_view phenotype) {
    return "the binary phenotype \"" + quotedField(phenotype) +
           "\" is not 1 (unaffected), 2 (affected) or missing (0, -9, NA)";
}

std::optional<std::string> lineTrait(const PlinkLineReader& reader, std::string_view family,
                                     std::string_view individual, std::string_view phenotype,
                                     DataTypeOption dataTypeOption) {
    // Must precede traitText, which also gives nullopt for a binary "0" or "-9": a missing
    // phenotype would otherwise end the run as a fault.
    if (isMissingPhenotype(phenotype, dataTypeOption)) return std::nullopt;
    std::optional<std::string> trait = traitText(phenotype, dataTypeOption);
    if (!trait) {
        reader.fail("individual \"" + quotedField(individual) + "\" of family \"" +
                    quotedField(family) + "\": " + binaryPhenotypeFault(phenotype));
    }
    return trait;
}

}  // namespace zovek
