// Layout of the data file and the translation file written by the conversion.
#include "convert/ConversionFiles.hpp"

#include "convert/GenotypeCodes.hpp"

namespace zovek {

namespace {

/// Width of the marker-name column of the translation file, its separating space included.
constexpr std::size_t kNameColumnWidth = 21;

}  // namespace

void writeTraductionFile(std::ostream& out, const std::vector<std::string>& snp_names,
                         const std::vector<std::vector<GenotypeObject>>& traduct_matrix) {
    for (std::size_t marker = 0; marker < snp_names.size(); ++marker) {
        const std::string& name = snp_names[marker];
        const std::size_t padding =
            name.size() + 1 < kNameColumnWidth ? kNameColumnWidth - name.size() : 1;
        const std::vector<GenotypeObject>& traduct_vect = traduct_matrix[marker];
        for (std::size_t code = 0; code < traduct_vect.size(); ++code) {
            out << name << std::string(padding, ' ') << traduct_vect[code].base1
                << traduct_vect[code].base2 << "    " << code << '\n';
        }
        out << std::string(30, '-') << '\n';
    }
}

void writeDataFile(std::ostream& out, const std::vector<std::string>& snp_names,
                   const PedigreeTable& table,
                   const std::vector<std::vector<GenotypeObject>>& traduct_matrix) {
    out << "D ";
    for (const std::string& name : snp_names) out << name << ' ';
    out << '\n';
    for (std::size_t individual = 0; individual < table.snp_matrix.size(); ++individual) {
        out << table.diagnostic_vect[individual] << ' ';
        const std::vector<GenotypeObject>& genotype_vect = table.snp_matrix[individual];
        for (std::size_t marker = 0; marker < genotype_vect.size(); ++marker) {
            out << genotypeCode(traduct_matrix[marker], genotype_vect[marker]) << ' ';
        }
        out << '\n';
    }
}

}  // namespace zovek
