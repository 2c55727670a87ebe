// The phenotypes of the subjects of a binary fileset or a VCF, from a PLINK phenotype file
// ("--pheno"): family ID, individual ID, then one column per phenotype, with an optional
// header line starting "FID IID" that names the columns ("--pheno-name" picks them).
#pragma once

#include <string>
#include <vector>

#include "app/PlinkSubjectFile.hpp"

namespace zovek {

class PhenotypeFile {
  public:
    /// Reads `settings.phenoFile` and keeps the columns the run's data type needs: those of
    /// `settings.phenoNameList`, or the first ones after the IDs. Throws ZovekError naming the
    /// file (and line) on a malformed line, a named column it lacks, or a subject listed twice.
    static PhenotypeFile read();

    /// The trait fields of the subject with these IDs in the data file's form, PLINK's missing
    /// values written "NA", or nullptr when the file does not list the subject.
    const std::vector<std::string>* traitFieldsOf(const std::string& familyId,
                                                  const std::string& individualId) const {
        return file_.fieldsOf(familyId, individualId);
    }
    /// The same, for a subject known by its individual ID alone (a VCF sample); throws
    /// ZovekError when two subjects of the file share that ID.
    const std::vector<std::string>* traitFieldsOfIndividual(const std::string& individualId) const {
        return file_.fieldsOfIndividual(individualId);
    }

  private:
    explicit PhenotypeFile(PlinkSubjectFile file) : file_(std::move(file)) {}

    PlinkSubjectFile file_;
};

}  // namespace zovek
