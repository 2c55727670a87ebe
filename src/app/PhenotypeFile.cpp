// Reading of a PLINK phenotype file into the trait fields of the data file's form, by the same
// missing-value rules as the fam file's phenotype column.
#include "app/PhenotypeFile.hpp"

#include <optional>

#include "app/RunSettings.hpp"
#include "app/SubjectTableBuilder.hpp"
#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"
#include "convert/PlinkLineReader.hpp"
#include "convert/PlinkPhenotype.hpp"

namespace zovek {

namespace {

/// The data type whose missing-value and coding rules a phenotype column follows: binary
/// columns are PLINK's case/control codes, every other column (a continuous or multi trait, a
/// survival time or status) a number with -9 as missing.
DataTypeOption columnType() {
    return settings.dataTypeOption == DataTypeOption::Binary ? DataTypeOption::Binary
                                                             : DataTypeOption::Continuous;
}

/// The names of the columns the run reads, "--pheno-name" split at commas.
std::vector<std::string> requestedNames() {
    std::vector<std::string> names = splitFields(settings.phenoNameList, ",");
    if (!settings.phenoNameList.empty() && names.size() != traitFieldAmount()) {
        throw ZovekError("ERROR! The --pheno-name option names " + std::to_string(names.size()) +
                         " columns where the trait needs " + std::to_string(traitFieldAmount()));
    }
    return names;
}

/// The trait fields of one subject's line: PLINK's missing values make the whole trait
/// missing ("NA" in the first field, as the data file marks it); a binary phenotype 1 or 2
/// becomes 0 or 1.
std::vector<std::string> traitFields(const std::vector<std::string_view>& values,
                                     const PlinkLineReader& reader) {
    std::vector<std::string> fields;
    for (const std::string_view value : values) {
        if (isMissingPhenotype(value, columnType())) return {"NA"};
        const std::optional<std::string> text = traitText(value, columnType());
        if (!text) {
            reader.fail(binaryPhenotypeFault(value));
        }
        fields.push_back(*text);
    }
    return fields;
}

}  // namespace

PhenotypeFile PhenotypeFile::read() {
    const SubjectColumns columns{requestedNames(), traitFieldAmount(), "--pheno-name",
                                 "phenotypes"};
    return PhenotypeFile(
        PlinkSubjectFile::read(settings.phenoFile, "phenotype", columns, traitFields));
}

}  // namespace zovek
