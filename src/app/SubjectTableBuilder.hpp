// Fills the input tables subject by subject, whichever file the subjects come from (the data
// file, a PLINK binary fileset, a VCF): the trait fields as text, read by the same rules for
// every source so that each gives the very same values, then one genotype code per marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "app/SubjectRows.hpp"

namespace zovek {

/// Reports a malformed field of the current subject: throws ZovekError with the source's own
/// place (file and line, or record) before `what`.
using FieldFault = std::function<void(const std::string& what)>;

/// The trait fields of a subject line of the run's data type: one, two for survival data,
/// `traitAmount` for multi-trait data.
std::size_t traitFieldAmount();

/// The subjects whose trait any builder of this process has read as missing: with the valid
/// subjects of the tables and those left out for a missing covariate, the subjects whose trait
/// a run read.
std::uint64_t missingTraitSubjects();

class SubjectTableBuilder {
public:
    /// Empties the input tables for the run's data type and sets the marker names.
    explicit SubjectTableBuilder(std::vector<std::string> snp_names);

    /// Reads the trait part of a subject, the first `traitFieldAmount()` of `fields`, as the
    /// data file writes it, and attaches the subject's confounders (its stratum, its
    /// covariates), found by `ids` or, without them, by the subject's place among the subjects
    /// added. Returns false when the trait is missing ("NA") or the subject is left out for a
    /// missing covariate: the subject is not valid and gives no genotypes.
    bool addTrait(const std::vector<std::string>& fields, const FieldFault& fail,
                  SubjectRef ids = {}) {
        ids.line = sourceSubjects_++;
        if (!readTrait(fields, fail)) {
            noteMissingTrait();
            return false;
        }
        if (attachesConfounders_ && !attachConfounders(ids, fail)) return false;
        ++subjects_;
        return true;
    }

    /// Appends the next code of `marker`: each marker's codes follow the order in which the
    /// valid subjects were added, whether a source adds them subject by subject (a data file
    /// line) or marker by marker (a fileset's column) once every trait is in.
    void addGenotype(std::size_t marker, GenotypeCode code, const FieldFault& fail) {
        if (code < 0 && code != kMissingGenotype) refuseNegative(marker, code, fail);
        if (code > kMaxGenotypeCode) refuseTooLarge(marker, code, fail);
        tables.snp_matrix.append(marker, code);
        noteCode(marker, code);
    }

    /// `addGenotype` for the codes of `lines` valid subjects added last, known to be valid
    /// (0 .. 254 or missing): a subject's code of marker m at `rows[subject * markers + m]`.
    void addValidGenotypeRows(const GenotypeCode* rows, std::size_t lines) {
        tables.snp_matrix.appendRows(rows, lines, largest_);
        for (std::size_t m = 0; m < largest_.size(); ++m) noteCode(m, largest_[m]);
    }

    /// Room in every column for the codes of the valid subjects added so far: for a source
    /// that adds its codes marker by marker once every trait is in.
    void reserveColumns() { tables.snp_matrix.reserve(subjects_); }

    /// `addGenotype` for the codes of every valid subject of `marker` at once, whose largest
    /// is `largest`: returns their bytes, which the caller fills with the codes packed, four to
    /// a byte, the bits past the last subject zero.
    std::uint8_t* addPackedMarker(std::size_t marker, GenotypeCode largest) {
        noteCode(marker, largest);
        return tables.snp_matrix.appendPackedBytes(marker, subjects_);
    }

    /// `addPackedMarker` for codes that stay where they are: the `subjectAmount()` genotypes
    /// stored in `bytes` (the bits past the last one anything), whose two-bit values
    /// `recoding` turns into packed values, held by `storage`. Only for a source whose valid
    /// subjects are all its subjects, in the order that `finish` keeps (`keepsSubjectOrder`).
    void referPackedMarker(std::size_t marker, GenotypeCode largest, const std::uint8_t* bytes,
                           PackedRecoding recoding, std::shared_ptr<const void> storage) {
        noteCode(marker, largest);
        tables.snp_matrix.referPackedBytes(marker, bytes, subjects_, recoding, std::move(storage));
    }

    /// Whether `finish` keeps the subjects in the order they were added; survival subjects it
    /// puts in order of time, which writes every column anew.
    static bool keepsSubjectOrder();

    /// The valid subjects added so far.
    std::size_t subjectAmount() const { return subjects_; }

    /// Completes the tables once every subject is in: the unaffected count, and the survival
    /// subjects in ascending order of time. Throws ZovekError naming `source` when it held no
    /// valid subject.
    void finish(const std::string& source);

private:
    /// `addTrait` but for the counts.
    bool readTrait(const std::vector<std::string>& fields, const FieldFault& fail);
    static void noteMissingTrait();
    /// Attaches the confounders of the subject whose trait was just read, or takes that trait
    /// back when the subject is left out.
    bool attachConfounders(const SubjectRef& ids, const FieldFault& fail);
    /// Widens the marker's categories to hold `code`.
    static void noteCode(std::size_t marker, GenotypeCode code) {
        if (code >= static_cast<GenotypeCode>(tables.dimension_vect[marker])) {
            tables.dimension_vect[marker] = static_cast<std::uint16_t>(code + 1);
        }
    }
    [[noreturn]] void refuseNegative(std::size_t marker, GenotypeCode code,
                                     const FieldFault& fail) const;
    [[noreturn]] void refuseTooLarge(std::size_t marker, GenotypeCode code,
                                     const FieldFault& fail) const;

    std::size_t subjects_ = 0;
    std::size_t sourceSubjects_ = 0;  ///< every subject given to `addTrait`
    bool attachesConfounders_ = false;
    std::vector<double> row_;  ///< the multi-trait row being read
    std::vector<GenotypeCode> largest_;  ///< per marker, of the rows added last
};

}  // namespace zovek
