// Fuzz target of the data-file reader and the marker lists. The first byte picks the data type
// (low two bits), the number of multi-trait columns (next three bits, 2 to 9) and whether the
// data file is read gzip-compressed as well (next bit), and then damaged: cut to half its
// length (next bit), its middle byte inverted (last bit). The rest is the data file, then after
// a NUL the "-f" list and after another NUL the "-a" list. The compressed file must give the
// plain file's tables or message; a damaged one is refused or gives tables that hold. A data
// file that starts with the gzip magic bytes is read as it is only.
#include <zlib.h>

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

/// `text` as one gzip member, as zlib writes it.
std::string gzipped(const std::string& text) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        zovek_fuzz::invariantBroken("zlib cannot compress");
    }
    std::string packed(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        zovek_fuzz::invariantBroken("zlib cannot compress");
    }
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

/// Reads the data file and the lists: the refusal's message, or empty with the tables filled.
std::string readOutcome() {
    try {
        readInputFile();
        resolveMarkerLists();
        return "";
    } catch (const ZovekError& error) {
        return error.what();
    }
}

bool sameTables(const InputTables& a, const InputTables& b) {
    const auto sameSurvival = [](const SurvivalObject& x, const SurvivalObject& y) {
        return x.time == y.time && x.censoring == y.censoring;
    };
    const MultiTraitMatrix& m = a.multi_diagnostic_matrix;
    const MultiTraitMatrix& n = b.multi_diagnostic_matrix;
    bool sameMulti = m.rows() == n.rows() && m.traitAmount() == n.traitAmount();
    for (std::size_t row = 0; sameMulti && row < m.rows(); ++row) {
        sameMulti = std::equal(m.row(row), m.row(row) + m.traitAmount(), n.row(row));
    }
    return sameMulti && a.binary_diagnostic_vect == b.binary_diagnostic_vect &&
           a.continuous_diagnostic_vect == b.continuous_diagnostic_vect &&
           std::equal(a.survival_diagnostic_vect.begin(), a.survival_diagnostic_vect.end(),
                      b.survival_diagnostic_vect.begin(), b.survival_diagnostic_vect.end(),
                      sameSurvival) &&
           a.snp_names == b.snp_names && a.snp_matrix == b.snp_matrix &&
           a.dimension_vect == b.dimension_vect && a.snp_filter_vect == b.snp_filter_vect &&
           a.adjust_filter_vect == b.adjust_filter_vect &&
           a.affected_amount == b.affected_amount && a.unaffected_amount == b.unaffected_amount;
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

    const std::string outcome = readOutcome();
    if (outcome.empty()) checkTables();
    if ((data[0] & 0x20) == 0 || pieces[0].compare(0, 2, "\x1f\x8b") == 0) return 0;

    const InputTables plain = tables;
    tables = InputTables{};
    std::string packed = gzipped(pieces[0]);
    zovek_fuzz::writeFile(settings.inFile, packed);
    if (readOutcome() != outcome || (outcome.empty() && !sameTables(tables, plain))) {
        zovek_fuzz::invariantBroken("the gzip-compressed data file reads otherwise: " + outcome);
    }
    if ((data[0] & 0xc0) == 0) return 0;
    if ((data[0] & 0x40) != 0) packed.resize(packed.size() / 2);
    if ((data[0] & 0x80) != 0) {
        char& middle = packed[packed.size() / 2];
        middle = static_cast<char>(~middle);
    }
    tables = InputTables{};
    zovek_fuzz::writeFile(settings.inFile, packed);
    if (readOutcome().empty()) checkTables();
    return 0;
}
