// Reading of a PLINK pedigree file: father, mother and sex are skipped, the phenotype becomes the
// trait text (family and individual name it in messages), and every following pair of allele
// fields is one genotype.
#include "convert/PedigreeReader.hpp"

#include "convert/PlinkLineReader.hpp"
#include "convert/PlinkPhenotype.hpp"

namespace zovek {

namespace {

/// Father, mother and sex come between the individual and the phenotype.
constexpr int kSkippedFields = 3;

char readAllele(PlinkLineReader& reader, std::string_view field) {
    if (field.size() > 1) {
        reader.fail("the allele field " + std::string(field) + " is longer than one character");
    }
    return field[0];
}

/// Reads the genotypes of the rest of the line and returns how many it holds; only the first
/// `kept` are added to `genotype_vect`, the others are checked and counted. A genotype with a
/// missing allele is stored as "0 0".
std::size_t readGenotypes(PlinkLineReader& reader, std::size_t kept,
                          std::vector<GenotypeObject>& genotype_vect) {
    std::size_t genotypes = 0;
    for (std::string_view first = reader.nextField(); !first.empty(); first = reader.nextField()) {
        const char base1 = readAllele(reader, first);
        const std::string_view second = reader.nextField();
        if (second.empty()) reader.fail("an odd number of allele fields");
        const char base2 = readAllele(reader, second);
        if (genotypes++ < kept) genotype_vect.push_back(genotypeOf(base1, base2));
    }
    return genotypes;
}

void countAlleles(PedigreeTable& table, const std::vector<GenotypeObject>& genotype_vect) {
    for (std::size_t k = 0; k < genotype_vect.size(); ++k) {
        const GenotypeObject& genotype = genotype_vect[k];
        if (genotype.isMissing()) continue;
        countAllele(table.allele_matrix[k], genotype.base1);
        countAllele(table.allele_matrix[k], genotype.base2);
    }
}

}  // namespace

PedigreeTable readPedigreeFile(const std::string& pedFile, DataTypeOption dataTypeOption,
                               std::size_t mapMarkerAmount) {
    PlinkLineReader reader(pedFile, "ped");
    PedigreeTable table;
    std::uint64_t firstKeptLine = 0;
    while (reader.nextLine()) {
        const std::string_view family = reader.nextField();
        const std::string_view individual = reader.nextField();
        for (int k = 0; k < kSkippedFields; ++k) reader.nextField();
        const std::string_view phenotype = reader.nextField();
        if (phenotype.empty()) reader.fail("fewer than six fields");
        ++table.individualAmount;
        std::optional<std::string> trait =
            lineTrait(reader, family, individual, phenotype, dataTypeOption);
        if (!trait) continue;
        table.diagnostic_vect.push_back(std::move(*trait));

        std::vector<GenotypeObject> genotype_vect;
        genotype_vect.reserve(table.allele_matrix.size());
        const std::size_t genotypes = readGenotypes(reader, mapMarkerAmount, genotype_vect);
        if (firstKeptLine == 0) {
            firstKeptLine = reader.lineNumber();
            table.genotypeAmount = genotypes;
            table.allele_matrix.resize(genotype_vect.size());
        } else if (genotypes != table.markerAmount()) {
            reader.fail(std::to_string(genotypes) + " genotypes where line " +
                        std::to_string(firstKeptLine) + " has " +
                        std::to_string(table.markerAmount()));
        }
        countAlleles(table, genotype_vect);
        table.snp_matrix.push_back(std::move(genotype_vect));
    }
    return table;
}

}  // namespace zovek
