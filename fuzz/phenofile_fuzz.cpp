// Fuzz target of the phenotype-file reader of "--pheno". The first byte picks the data type
// (low two bits) and whether "--pheno-name" names columns (bit 2); the rest is the file, to
// which a last line of a known subject with two phenotypes 1 is added. When the reader accepts
// the file, that subject must be found with as many trait fields as the data type needs.
#include <string>

#include "FuzzSupport.hpp"
#include "app/PhenotypeFile.hpp"
#include "app/RunSettings.hpp"
#include "app/SubjectTableBuilder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using namespace zovek;
    zovek_fuzz::resetGlobals();
    const DataTypeOption types[] = {DataTypeOption::Binary, DataTypeOption::Continuous,
                                    DataTypeOption::Survival, DataTypeOption::Multi};
    settings.dataTypeOption = types[data[0] & 3];
    settings.traitAmount = 2;
    if ((data[0] & 4) != 0) settings.phenoNameList = traitFieldAmount() == 1 ? "y" : "y,z";
    settings.phenoFile = zovek_fuzz::scratchPath("pheno.txt");
    zovek_fuzz::writeFile(settings.phenoFile,
                          std::string(reinterpret_cast<const char*>(data) + 1, size - 1) +
                              "\nknown known 1 1\n");

    zovek_fuzz::accepted([] {
        const PhenotypeFile pheno = PhenotypeFile::read();
        const std::vector<std::string>* traits = pheno.traitFieldsOf("known", "known");
        if (traits == nullptr) zovek_fuzz::invariantBroken("the last subject was not kept");
        if (traits->size() != traitFieldAmount()) {
            zovek_fuzz::invariantBroken("a trait of another number of fields than the data type's");
        }
    });
    return 0;
}
