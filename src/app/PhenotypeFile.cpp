// Reading of a PLINK phenotype file into the trait fields of the data file's form, by the same
// missing-value rules as the fam file's phenotype column.
#include "app/PhenotypeFile.hpp"

#include <algorithm>
#include <iterator>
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
    PhenotypeFile file;
    file.path_ = settings.phenoFile;
    PlinkLineReader reader(settings.phenoFile, "phenotype");
    const std::vector<std::string> names = requestedNames();
    const std::size_t needed = traitFieldAmount();

    std::vector<std::size_t> columns;  // positions after the two IDs
    std::vector<std::string_view> fields;
    std::map<std::pair<std::string, std::string>, std::uint64_t> lineOf;
    bool first = true;
    while (reader.nextLine()) {
        fields.clear();
        for (std::string_view field = reader.nextField(); !field.empty();
             field = reader.nextField()) {
            fields.push_back(field);
        }
        if (first) {
            first = false;
            const bool header = fields.size() >= 2 && fields[0] == "FID" && fields[1] == "IID";
            if (!names.empty()) {
                if (!header) {
                    reader.fail("--pheno-name needs a header line \"FID IID names...\"");
                }
                for (const std::string& name : names) {
                    std::size_t k = 2;
                    while (k < fields.size() && fields[k] != name) ++k;
                    if (k == fields.size()) {
                        reader.fail("the header has no column " + quotedField(name));
                    }
                    columns.push_back(k - 2);
                }
            } else {
                for (std::size_t k = 0; k < needed; ++k) columns.push_back(k);
            }
            if (header) continue;
        }
        std::size_t widest = 0;
        for (const std::size_t column : columns) widest = std::max(widest, column + 3);
        if (fields.size() < widest) {
            reader.fail(std::to_string(fields.size()) + " fields where the phenotypes read need " +
                        std::to_string(widest));
        }
        std::vector<std::string_view> values;
        for (const std::size_t column : columns) values.push_back(fields[column + 2]);
        std::pair<std::string, std::string> ids(fields[0], fields[1]);
        const auto [known, inserted] = lineOf.emplace(ids, reader.lineNumber());
        if (!inserted) {
            reader.fail("the subject " + quotedField(ids.first) + " " + quotedField(ids.second) +
                        " is listed twice (first on line " + std::to_string(known->second) + ")");
        }
        file.byIds_.emplace(std::move(ids), traitFields(values, reader));
    }
    for (const auto& [ids, traits] : file.byIds_) file.byIndividual_.emplace(ids.second, &traits);
    return file;
}

const std::vector<std::string>* PhenotypeFile::traitFieldsOf(const std::string& familyId,
                                                             const std::string& individualId) const {
    const auto found = byIds_.find({familyId, individualId});
    return found == byIds_.end() ? nullptr : &found->second;
}

const std::vector<std::string>* PhenotypeFile::traitFieldsOfIndividual(
    const std::string& individualId) const {
    const auto [first, last] = byIndividual_.equal_range(individualId);
    if (first == last) return nullptr;
    if (std::next(first) != last) {
        throw ZovekError("ERROR! The phenotype file " + path_ + " lists the individual ID " +
                         quotedField(individualId) +
                         " in more than one family: a sample cannot be matched to it");
    }
    return first->second;
}

}  // namespace zovek
