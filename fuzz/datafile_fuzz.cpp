// Fuzz target of the data-file reader and the marker lists. The first byte picks the data type
// (low two bits) and the number of multi-trait columns (next three bits, 2 to 9); the rest is
// the data file, then after a NUL the "-f" list and after another NUL the "-a" list.
#include <algorithm>
#include <cmath>
#include <string>

#include "FuzzSupport.hpp"
#include "app/DataFileReader.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"

namespace {

using namespace zovek;

std::size_t traitRows() {
    switch (settings.dataTypeOption) {
        case DataTypeOption::Binary:
            return tables.binary_diagnostic_vect.size();
        case DataTypeOption::Continuous:
            return tables.continuous_diagnostic_vect.size();
        case DataTypeOption::Survival:
            return tables.survival_diagnostic_vect.size();
        default:
            return tables.multi_diagnostic_matrix.rows();
    }
}

/// What the statistics rely on once the file was accepted.
void checkTables() {
    const std::size_t markers = tables.snp_names.size();
    const std::size_t subjects = traitRows();
    if (subjects == 0) zovek_fuzz::invariantBroken("a file without a valid subject was accepted");
    if (tables.snp_matrix.size() != markers || tables.dimension_vect.size() != markers) {
        zovek_fuzz::invariantBroken("marker tables of different sizes");
    }
    for (std::size_t k = 0; k < markers; ++k) {
        if (tables.snp_matrix[k].size() != subjects) {
            zovek_fuzz::invariantBroken("a genotype column without one code per subject");
        }
        for (const GenotypeCode code : tables.snp_matrix[k]) {
            if (code != kMissingGenotype && (code < 0 || code >= tables.dimension_vect[k])) {
                zovek_fuzz::invariantBroken("a genotype code outside its marker's categories");
            }
        }
    }
    const auto finite = [](double value) { return std::isfinite(value); };
    const auto& multi = tables.multi_diagnostic_matrix;
    bool allFinite = std::all_of(tables.continuous_diagnostic_vect.begin(),
                                 tables.continuous_diagnostic_vect.end(), finite);
    for (const SurvivalObject& subject : tables.survival_diagnostic_vect) {
        allFinite = allFinite && finite(subject.time);
    }
    for (std::size_t row = 0; row < multi.rows(); ++row) {
        allFinite =
            allFinite && std::all_of(multi.row(row), multi.row(row) + multi.traitAmount(), finite);
    }
    if (!allFinite) zovek_fuzz::invariantBroken("a trait value that is not a finite number");
    if (tables.binary_diagnostic_vect.size() != tables.affected_amount + tables.unaffected_amount) {
        zovek_fuzz::invariantBroken("affected and unaffected totals do not add up");
    }
    for (const auto* list : {&tables.snp_filter_vect, &tables.adjust_filter_vect}) {
        for (const std::uint64_t index : *list) {
            if (index >= markers) zovek_fuzz::invariantBroken("a listed marker outside the file");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    zovek_fuzz::resetGlobals();
    static const DataTypeOption types[] = {DataTypeOption::Binary, DataTypeOption::Continuous,
                                           DataTypeOption::Survival, DataTypeOption::Multi};
    settings.dataTypeOption = types[data[0] & 3];
    if (settings.dataTypeOption == DataTypeOption::Multi) {
        settings.traitAmount = static_cast<std::uint16_t>(2 + ((data[0] >> 2) & 7));
    }

    const auto pieces = zovek_fuzz::splitAtNul(
        std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), 3);
    settings.inFile = zovek_fuzz::scratchPath("data.txt");
    zovek_fuzz::writeFile(settings.inFile, pieces[0]);
    // The command line refuses "-f" without names, so an empty list means no "-f".
    if (pieces.size() > 1 && !pieces[1].empty()) {
        settings.filterParam = true;
        settings.filterList = pieces[1];
    }
    if (pieces.size() > 2 && !pieces[2].empty()) {
        settings.adjustFilterParam = true;
        settings.adjustFilterList = pieces[2];
    }

    if (zovek_fuzz::accepted([] {
            readInputFile();
            resolveMarkerLists();
        })) {
        checkTables();
    }
    return 0;
}
