// Fuzz target of the VCF reader: the input is the VCF file, in any form htslib reads (text, bgzip
// or BCF), of binary data whose phenotypes come from a fixed file of the samples s1 to s5, one
// of them with a missing phenotype.
#include <string>

#include "FuzzSupport.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/VcfInput.hpp"

namespace {

using namespace zovek;

/// The subjects of the phenotype file with a valid trait.
constexpr std::size_t kPhenotyped = 4;

/// What the statistics rely on once the file was accepted.
void checkTables() {
    const std::size_t subjects = tables.binary_diagnostic_vect.size();
    if (subjects == 0 || subjects > kPhenotyped) {
        zovek_fuzz::invariantBroken("a number of subjects the phenotype file does not allow");
    }
    if (tables.affected_amount + tables.unaffected_amount != subjects) {
        zovek_fuzz::invariantBroken("affected and unaffected totals do not add up");
    }
    const std::size_t markers = tables.snp_names.size();
    if (tables.snp_matrix.size() != markers || tables.dimension_vect.size() != markers) {
        zovek_fuzz::invariantBroken("marker tables of different sizes");
    }
    for (std::size_t k = 0; k < markers; ++k) {
        if (tables.snp_names[k].empty()) zovek_fuzz::invariantBroken("a marker without a name");
        if (tables.snp_matrix[k].size() != subjects) {
            zovek_fuzz::invariantBroken("a genotype column without one code per subject");
        }
        for (const GenotypeCode code : tables.snp_matrix[k]) {
            if (code != kMissingGenotype && (code < 0 || code >= tables.dimension_vect[k])) {
                zovek_fuzz::invariantBroken("a genotype code outside its marker's categories");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zovek_fuzz::resetGlobals();
    settings.dataTypeOption = DataTypeOption::Binary;
    settings.inputOption = InputOption::Vcf;
    static const std::string pheno = [] {
        const std::string path = zovek_fuzz::scratchPath("pheno.txt");
        zovek_fuzz::writeFile(path,
                              "FID IID y\nf s1 2\nf s2 1\ng s3 1\ng s4 2\ng s5 -9\nh nobody 1\n");
        return path;
    }();
    settings.phenoFile = pheno;
    settings.inFile = zovek_fuzz::scratchPath("in.vcf");
    zovek_fuzz::writeFile(settings.inFile,
                          std::string_view(reinterpret_cast<const char*>(data), size));
    if (zovek_fuzz::accepted(readVcfInput)) checkTables();
    return 0;
}
