// The input tables filled subject by subject: trait fields by the data file's rules, genotype
// codes checked against the cell bounds, and the completion of the tables.
#include "app/SubjectTableBuilder.hpp"

#include <numeric>
#include <stdexcept>

#include "app/ConfounderFiles.hpp"
#include "app/RunSettings.hpp"
#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

/// Calls `fail`, which must throw; a reporter that returns is a programming error.
[[noreturn]] void report(const FieldFault& fail, const std::string& what) {
    fail(what);
    // Keeps the promise of `[[noreturn]]`: returning from such a function is undefined behaviour,
    // and callers go on to dereference the value they just found missing.
    throw std::logic_error("a field fault reporter returned: " + what);
}

/// Puts the survival subjects in ascending order of time, each keeping its genotypes. The sort
/// is stable so that subjects with equal times keep their file order: the permutations start
/// from this order, so their counts must not depend on the sort.
void sortSurvivalSubjects() {
    auto& survival = tables.survival_diagnostic_vect;
    std::vector<std::size_t> order(survival.size());
    std::iota(order.begin(), order.end(), 0);
    // `order[k]` is the old place of the subject that moves to place k: times 5, 2, 5 give 1, 0,
    // 2.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return survival[a].time < survival[b].time;
    });
    std::vector<SurvivalObject> sorted;
    sorted.reserve(order.size());
    for (std::size_t k : order) sorted.push_back(survival[k]);
    survival.swap(sorted);
    // Strata and genotypes are matched to the subjects by position alone, so both must follow the
    // same `order` as the survival rows. The strata are empty when the run has none.
    if (!tables.stratum_vect.empty()) {
        std::vector<std::uint32_t> strata;
        for (std::size_t k : order) strata.push_back(tables.stratum_vect[k]);
        tables.stratum_vect.swap(strata);
    }
    tables.snp_matrix.reorderSubjects(order);
}

// Belongs to the process and is not reset by a new builder, so a caller interested in one run has
// to take a difference, as `RunLog` does.
std::uint64_t missingTraitAmount = 0;  ///< of `missingTraitSubjects`

}  // namespace

std::size_t traitFieldAmount() {
    switch (settings.dataTypeOption) {
        case DataTypeOption::Survival:
            return 2;
        case DataTypeOption::Multi:
            return settings.traitAmount;
        default:
            return 1;
    }
}

SubjectTableBuilder::SubjectTableBuilder(std::vector<std::string> snp_names)
    : attachesConfounders_(!confounderFiles.empty()) {
    // The tables are global and start afresh here, so constructing a second builder discards
    // whatever the first one filled in.
    tables = InputTables{};
    if (settings.dataTypeOption == DataTypeOption::Multi) {
        tables.multi_diagnostic_matrix = MultiTraitMatrix(settings.traitAmount);
    }
    tables.snp_matrix.resize(snp_names.size());
    tables.dimension_vect.assign(snp_names.size(), 1);
    // Moved last, because the lines above still need the number of names.
    tables.snp_names = std::move(snp_names);
}

std::uint64_t missingTraitSubjects() { return missingTraitAmount; }

// Survival subjects are sorted by time in `finish`, so their table order may differ from that of
// the source.
bool SubjectTableBuilder::keepsSubjectOrder() {
    return settings.dataTypeOption != DataTypeOption::Survival;
}

void SubjectTableBuilder::noteMissingTrait() { ++missingTraitAmount; }

// To be called after `readTrait` has added the subject's row: when the confounder files leave the
// subject out, that last row is taken back, so that the trait table holds no subject without its
// covariates.
bool SubjectTableBuilder::attachConfounders(const SubjectRef& ids, const FieldFault& fail) {
    if (confounderFiles.attach(ids, fail)) return true;
    // Covariates are only read for continuous and multi-trait data.
    if (settings.dataTypeOption == DataTypeOption::Multi) {
        tables.multi_diagnostic_matrix.dropLastRow();
    } else {
        tables.continuous_diagnostic_vect.pop_back();
    }
    return false;
}

// True means exactly one row was added to the trait table; false means an "NA" trait, with nothing
// added. Faults leave through `fail` as exceptions.
bool SubjectTableBuilder::readTrait(const std::vector<std::string>& fields,
                                    const FieldFault& fail) {
    const std::size_t traits = traitFieldAmount();
    const auto missingTraitFields = [&](std::size_t found) {
        report(fail, std::to_string(found) + " trait fields where " + std::to_string(traits) +
                         " are needed");
    };
    const auto real = [&](const std::string& field, const char* what) {
        const auto value = readFiniteReal(field);
        if (!value) {
            report(fail, std::string(what) + " \"" + quotedField(field) + "\" is not a real number");
        }
        return *value;
    };
    // The cases below read `fields[0]` without a check of their own.
    if (fields.empty()) missingTraitFields(0);
    switch (settings.dataTypeOption) {
        case DataTypeOption::Binary: {
            if (fields[0] == "NA") return false;
            const auto value = readUnsigned16(fields[0]);
            if (!value) {
                report(fail, "the trait field \"" + quotedField(fields[0]) +
                                 "\" is not an integer between 0 and 65535");
            }
            // Counted by value, as the statistics count affected subjects, so that "01" is
            // affected in the totals and in the cells alike.
            if (*value == 1) ++tables.affected_amount;
            tables.binary_diagnostic_vect.push_back(*value);
            break;
        }
        case DataTypeOption::Continuous:
            if (fields[0] == "NA") return false;
            tables.continuous_diagnostic_vect.push_back(real(fields[0], "the trait field"));
            break;
        case DataTypeOption::Survival: {
            if (fields[0] == "NA") return false;
            const double time = real(fields[0], "the time field");
            // The second field is required only once the time is known: a line holding just "NA"
            // is a missing trait, not a fault.
            if (fields.size() < 2) missingTraitFields(fields.size());
            tables.survival_diagnostic_vect.push_back({time, fields[1] == "0"});
            break;
        }
        default: {
            // The values are gathered in `row_` and appended only when complete, so an "NA" in a
            // later trait leaves no partial row in the matrix.
            row_.clear();
            for (std::size_t t = 0; t < traits; ++t) {
                // Tested field by field, so an "NA" ahead of the gap decides first: with 3 traits,
                // "1.2 NA" is a missing trait, while "1.2 3.4" is refused as too short.
                if (t >= fields.size()) missingTraitFields(fields.size());
                if (fields[t] == "NA") return false;
                row_.push_back(real(fields[t], "the trait field"));
            }
            tables.multi_diagnostic_matrix.appendRow(row_);
            break;
        }
    }
    return true;
}

// `marker` indexes the names taken over by the constructor, so it must be below their number. Like
// `refuseTooLarge`, this does not return, because `report` always throws.
void SubjectTableBuilder::refuseNegative(std::size_t marker, GenotypeCode code,
                                         const FieldFault& fail) const {
    report(fail, "the genotype code " + std::to_string(code) + " of marker " +
                     quotedField(tables.snp_names[marker]) +
                     " is negative; only -9 marks a missing genotype");
}

void SubjectTableBuilder::refuseTooLarge(std::size_t marker, GenotypeCode code,
                                         const FieldFault& fail) const {
    report(fail, "the genotype code " + std::to_string(code) + " of marker " +
                     quotedField(tables.snp_names[marker]) + " is above " +
                     std::to_string(kMaxGenotypeCode) + ", the largest code zovek accepts");
}

// To be called once, after the last subject. Surplus confounder rows are checked first, against
// all subjects of the source and not just those kept, so they are reported even when no subject is
// valid.
void SubjectTableBuilder::finish(const std::string& source) {
    if (attachesConfounders_) confounderFiles.checkNoRowBeyond(sourceSubjects_);
    if (subjects_ == 0) throw ZovekError("ERROR! The " + source + " holds no valid subject");
    // Every binary trait value other than 1 counts as unaffected: values 0, 1, 2 give 1 affected
    // and 2 unaffected. For the other data types the binary table is empty and both amounts are 0.
    tables.unaffected_amount = tables.binary_diagnostic_vect.size() - tables.affected_amount;
    // Sorting has to wait until all rows are in, since it moves traits, strata and genotypes
    // together.
    if (settings.dataTypeOption == DataTypeOption::Survival) sortSurvivalSubjects();
}

}  // namespace zovek
