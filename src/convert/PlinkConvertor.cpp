// The conversion in its order: map file, pedigree file, the count check, the genotype codes,
// then both output files, which appear under their real names only once both are complete, and
// the summary on standard error.
#include "convert/PlinkConvertor.hpp"

#include <iostream>

#include "app/InputTables.hpp"
#include "app/ZovekError.hpp"
#include "convert/ConversionFiles.hpp"
#include "convert/ConversionSummary.hpp"
#include "convert/GenotypeCodes.hpp"
#include "convert/MapFileReader.hpp"
#include "convert/PedigreeReader.hpp"

namespace zovek {

// Turns the two inputs into one genotype list per marker, held in traduct_matrix, and codes each
// individual's genotype against its marker's list. Both outputs are written from these same lists,
// so the codes in the data file and their translations agree. A marker is known only by its
// position in the names, the alleles and the lists, so all three must keep one order. The limit on
// codes is checked for every marker before any writing starts.
PlinkConvertor::PlinkConvertor(const std::string& pedFile, const std::string& mapFile,
                               const std::string& dataFile, const std::string& traductionFile,
                               DataTypeOption dataTypeOption) {
    checkOutputNames(dataFile, traductionFile);
    const std::vector<std::string> snp_names = readMapFile(mapFile);
    const ChromosomeTally chromosomes = tallyChromosomes(mapFile, "map");
    const PedigreeTable table = readPedigreeFile(pedFile, dataTypeOption, snp_names.size());
    // Names and genotypes are paired by position, so unequal counts would attach genotypes to the
    // wrong names, or read past the end of snp_names in the loop below.
    if (table.markerAmount() != snp_names.size()) {
        throw ZovekError("ERROR! The amount of SNPs in the ped file (" +
                         std::to_string(table.markerAmount()) +
                         ") is different than the amount of SNPs in the map file (" +
                         std::to_string(snp_names.size()) + ")");
    }

    std::vector<std::vector<GenotypeObject>> traduct_matrix;
    traduct_matrix.reserve(table.allele_matrix.size());
    for (std::size_t marker = 0; marker < table.allele_matrix.size(); ++marker) {
        traduct_matrix.push_back(listGenotypes(table.allele_matrix[marker]));
        // The analysis refuses codes above kMaxGenotypeCode: 22 alleles (253 genotypes) at most.
        if (traduct_matrix.back().size() > static_cast<std::size_t>(kMaxGenotypeCode) + 1) {
            // Reached with 23 alleles, for example: 23 * 24 / 2 = 276 genotypes, while codes from
            // 0 leave room for kMaxGenotypeCode + 1.
            throw ZovekError("ERROR! The marker " + snp_names[marker] + " has " +
                             std::to_string(table.allele_matrix[marker].size()) +
                             " alleles in the ped file: its genotype codes would exceed " +
                             std::to_string(kMaxGenotypeCode) +
                             ", the largest code zovek accepts");
        }
    }

    writeConversionFiles(dataFile, traductionFile, snp_names, traduct_matrix, table.diagnostic_vect,
                         [&](std::size_t individual, std::size_t marker) {
                             return genotypeCode(traduct_matrix[marker],
                                                 table.snp_matrix[individual][marker]);
                         });
    // Comes last, so a conversion that throws prints no summary.
    writeConversionSummary(std::cerr, table.individualAmount, table.diagnostic_vect,
                           dataTypeOption, chromosomes);
}

}  // namespace zovek
