// Choice of the input reader.
#include "app/InputData.hpp"

#include "app/BinaryFilesetInput.hpp"
#include "app/ConfounderFiles.hpp"
#include "app/DataFileReader.hpp"
#include "app/RunSettings.hpp"
#include "app/VcfInput.hpp"

namespace zovek {

// Fills the input tables in a fixed order: the stratum and covariate files first, then the one
// reader the input option selects, and last the completing step, which works on what that reader
// stored.
void readInputData() {
    confounderFiles = ConfounderFiles::read();
    switch (settings.inputOption) {
        case InputOption::DataFile:
            readInputFile();
            break;
        case InputOption::BinaryFileset:
            readBinaryFilesetInput();
            break;
        case InputOption::Vcf:
            readVcfInput();
            break;
    }
    confounderFiles.completeTables();
}

}  // namespace zovek
