// Reading of a binary fileset into the input tables, through the conversion's readers and
// marker coding; the packed columns are the bed file's bytes in place, or the kept
// individuals' codes copied out of them.
#include "app/BinaryFilesetInput.hpp"

#include <iostream>
#include <optional>

#include "app/PhenotypeFile.hpp"
#include "app/RunSettings.hpp"
#include "app/SubjectTableBuilder.hpp"
#include "app/ZovekError.hpp"
#include "convert/BedFileReader.hpp"
#include "convert/BedMarkerCoding.hpp"
#include "convert/BedMarkerPacking.hpp"
#include "convert/BimFileReader.hpp"
#include "convert/BinaryFilesetPrefix.hpp"
#include "convert/FamFileReader.hpp"

namespace zovek {

namespace {

/// Adds the trait of every fam individual that has one to `builder` and makes the kept and
/// dropped lists of `fam` those of the analysis: from the fam file's own phenotypes, as the
/// conversion keeps them, or from the phenotype file, matched by family and individual ID.
void addTraits(FamTable& fam, SubjectTableBuilder& builder, const std::string& famFile) {
    std::optional<PhenotypeFile> pheno;
    if (!settings.phenoFile.empty()) pheno = PhenotypeFile::read();
    std::vector<std::size_t> kept_vect;
    std::vector<std::size_t> dropped_vect;
    std::size_t famKept = 0;
    for (std::size_t position = 0; position < fam.individualAmount; ++position) {
        const std::string& family = fam.family_vect[position];
        const std::string& individual = fam.individual_vect[position];
        std::vector<std::string> fromFam;
        const std::vector<std::string>* fields = nullptr;
        std::string place;
        if (pheno) {
            fields = pheno->traitFieldsOf(family, individual);
            place = "phenotype file " + settings.phenoFile;
        } else if (famKept < fam.kept_vect.size() && fam.kept_vect[famKept] == position) {
            fromFam = {fam.diagnostic_vect[famKept++]};
            fields = &fromFam;
            place = "fam file " + famFile;
        }
        const FieldFault fail = [&](const std::string& what) {
            throw ZovekError("ERROR! In the " + place + ", subject " + family + " " + individual +
                             ": " + what);
        };
        if (fields != nullptr && builder.addTrait(*fields, fail, {0, &family, &individual})) {
            kept_vect.push_back(position);
        } else {
            dropped_vect.push_back(position);
        }
    }
    fam.kept_vect = std::move(kept_vect);
    fam.dropped_vect = std::move(dropped_vect);
}

/// The data type whose phenotype rules the fam file's column 6 is read with: its own with the
/// fam phenotypes; with "--pheno" the column is not used, and read as text that any value fits.
DataTypeOption famPhenotypeType() {
    if (!settings.phenoFile.empty()) return DataTypeOption::Continuous;
    switch (settings.dataTypeOption) {
        case DataTypeOption::Binary:
        case DataTypeOption::Continuous:
            return settings.dataTypeOption;
        case DataTypeOption::Survival:
        case DataTypeOption::Multi:
        case DataTypeOption::Unset:
            break;
    }
    throw ZovekError("ERROR! A fam file holds one phenotype: give the survival or multi-trait "
                     "phenotypes of a binary fileset with --pheno");
}

}  // namespace

void readBinaryFilesetInput() {
    const std::string prefix = binaryFilesetPrefix(settings.inFile);
    const std::string famFile = prefix + ".fam";
    BimTable bim = readBimFile(prefix + ".bim");
    FamTable fam = readFamFile(famFile, famPhenotypeType());
    const std::size_t markers = bim.snp_names.size();
    SubjectTableBuilder builder(bim.snp_names);
    addTraits(fam, builder, famFile);
    // With every individual kept in the fam file's order, the columns are the bed file's own
    // bytes, read in place through each marker's recoding; otherwise the kept individuals'
    // codes are copied out.
    const bool inPlace = fam.dropped_vect.empty() && SubjectTableBuilder::keepsSubjectOrder();
    BedFileReader bed(prefix + ".bed", fam.individualAmount, markers,
                      inPlace ? MappedReading::InPlace : MappedReading::FrontToBack);
    if (!inPlace) builder.reserveColumns();
    for (std::size_t marker = 0; marker < markers; ++marker) {
        const BedMarkerGenotypes genotypes = bed.nextMarker();
        const BedMarkerCoding coding = codeBedMarker(genotypes, fam, bim.bim_marker_vect[marker]);
        const GenotypeCode largest = largestBedCode(coding.code_vect);
        if (inPlace) {
            builder.referPackedMarker(marker, largest, genotypes.bytes(),
                                      bedRecoding(coding.code_vect), bed.file());
        } else {
            packBedMarker(genotypes, coding.code_vect, fam,
                          builder.addPackedMarker(marker, largest));
        }
    }
    builder.finish("binary fileset " + prefix);
    std::cerr << "zovek: binary fileset " << prefix << ": " << fam.individualAmount
              << " individuals, " << fam.kept_vect.size() << " with a phenotype, " << markers
              << " markers\n";
}

}  // namespace zovek
