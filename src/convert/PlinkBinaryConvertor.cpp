// The binary conversion in its order: the fileset prefix, bim file, fam file, the bed file
// checks, the bed file streamed marker by marker into one byte per genotype code, then both
// output files and the summary on standard error.
#include "convert/PlinkBinaryConvertor.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "app/ZovekError.hpp"
#include "convert/BedFileReader.hpp"
#include "convert/BedMarkerCoding.hpp"
#include "convert/BimFileReader.hpp"
#include "convert/BinaryFilesetPrefix.hpp"
#include "convert/ConversionFiles.hpp"
#include "convert/ConversionSummary.hpp"
#include "convert/FamFileReader.hpp"

namespace zovek {

namespace {

/// Markers decoded together before their codes are moved into the individuals' rows, and
/// individuals moved together: the bed file is marker-major and the data file individual-major,
/// and moving tiles of this side keeps both the reads and the writes on few cache lines.
constexpr std::size_t kTile = 64;

/// The genotype codes of every kept individual, one byte each, individual by individual.
struct CodeMatrix {
    std::size_t markerAmount;
    std::vector<std::int8_t> code_vect;

    GenotypeCode code(std::size_t individual, std::size_t marker) const {
        return code_vect[individual * markerAmount + marker];
    }
};

/// Streams the bed file into `codes` and the genotype lists of its markers into
/// `traduct_matrix`.
void decodeBedFile(BedFileReader& bed, const FamTable& fam, const BimTable& bim, CodeMatrix& codes,
                   std::vector<std::vector<GenotypeObject>>& traduct_matrix) {
    const std::size_t markers = codes.markerAmount;
    const std::size_t kept = fam.keptAmount();
    std::vector<std::int8_t> block_vect(kTile * kept);  // kTile markers, marker by marker
    traduct_matrix.reserve(markers);
    for (std::size_t start = 0; start < markers; start += kTile) {
        const std::size_t width = std::min(kTile, markers - start);
        for (std::size_t offset = 0; offset < width; ++offset) {
            const BedMarkerGenotypes genotypes = bed.nextMarker();
            BedMarkerCoding coding =
                codeBedMarker(genotypes, fam, bim.bim_marker_vect[start + offset]);
            std::int8_t* column = &block_vect[offset * kept];
            for (std::size_t k = 0; k < kept; ++k) {
                const auto genotype = static_cast<std::size_t>(genotypes[fam.kept_vect[k]]);
                // A two-allele marker has the codes 0 to 2 and the missing -9.
                column[k] = static_cast<std::int8_t>(coding.code_vect[genotype]);
            }
            traduct_matrix.push_back(std::move(coding.traduct_vect));
        }
        for (std::size_t first = 0; first < kept; first += kTile) {
            const std::size_t last = std::min(first + kTile, kept);
            for (std::size_t offset = 0; offset < width; ++offset) {
                const std::int8_t* column = &block_vect[offset * kept];
                std::int8_t* cell = &codes.code_vect[start + offset];
                for (std::size_t k = first; k < last; ++k) cell[k * markers] = column[k];
            }
        }
    }
}

}  // namespace

PlinkBinaryConvertor::PlinkBinaryConvertor(const std::string& givenPrefix,
                                           const std::string& dataFile,
                                           const std::string& traductionFile,
                                           DataTypeOption dataTypeOption) {
    checkOutputNames(dataFile, traductionFile);
    const std::string bfilePrefix = binaryFilesetPrefix(givenPrefix);
    const std::string bimFile = bfilePrefix + ".bim";
    const BimTable bim = readBimFile(bimFile);
    const ChromosomeTally chromosomes = tallyChromosomes(bimFile, "bim");
    const std::string famFile = bfilePrefix + ".fam";
    const FamTable fam = readFamFile(famFile, dataTypeOption);
    // The data file reader refuses a file without subjects, so none is written.
    if (fam.keptAmount() == 0) {
        throw ZovekError("ERROR! The fam file " + famFile +
                         " holds no individual with a phenotype to convert");
    }
    BedFileReader bed(bfilePrefix + ".bed", fam.individualAmount, bim.snp_names.size());

    const std::size_t markers = bim.snp_names.size();
    CodeMatrix codes{markers, std::vector<std::int8_t>(fam.keptAmount() * markers)};
    std::vector<std::vector<GenotypeObject>> traduct_matrix;
    decodeBedFile(bed, fam, bim, codes, traduct_matrix);

    writeConversionFiles(
        dataFile, traductionFile, bim.snp_names, traduct_matrix, fam.diagnostic_vect,
        [&](std::size_t individual, std::size_t marker) { return codes.code(individual, marker); });
    writeConversionSummary(std::cerr, fam.individualAmount, fam.diagnostic_vect, dataTypeOption,
                           chromosomes);
}

}  // namespace zovek
