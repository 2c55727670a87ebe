// Layout of the translation file and the data file header, and the output name checks.
#include "convert/ConversionFiles.hpp"

#include "app/ZovekError.hpp"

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

void writeDataHeader(std::ostream& out, const std::vector<std::string>& snp_names) {
    out << "D ";
    for (const std::string& name : snp_names) out << name << ' ';
    out << '\n';
}

void checkOutputNames(const std::string& dataFile, const std::string& traductionFile) {
    if (dataFile == traductionFile) {
        throw ZovekError("ERROR! The data file and the traduction file must have different names");
    }
}

std::string outputOpenFailure(const std::string& path) {
    return "ERROR! Unable to open the file " + path + " for writing";
}

}  // namespace zovek
