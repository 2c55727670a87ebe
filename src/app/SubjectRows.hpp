// The rows of a file that gives every subject of the run a few more fields (its stratum, its
// covariates), matched to the subjects as the input is read: line by line with a data file,
// whose subject lines the file follows in order, or by the subject's IDs with a binary fileset
// or a VCF, as a PLINK subject file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/PlinkSubjectFile.hpp"

namespace zovek {

/// A subject as its source knows it: its place among the subject lines of a data file, from 0,
/// and for a fileset its family and individual IDs, for a VCF sample its individual ID alone.
struct SubjectRef {
    std::size_t line = 0;
    const std::string* family = nullptr;
    const std::string* individual = nullptr;
};

class SubjectRows {
  public:
    /// Turns the values of a row's columns into the fields kept, refusing a value by calling
    /// `fail` (which throws) with the fault.
    using ValueReader = std::function<std::vector<std::string>(
        const std::vector<std::string_view>& values,
        const std::function<void(const std::string&)>& fail)>;

    /// Reads `path`, the "<kind> file" of a run whose subjects come from a data file: one row
    /// per subject line, after a header naming the columns when `columns.names` is given.
    static SubjectRows readLines(const std::string& path, const std::string& kind,
                                 const SubjectColumns& columns, const ValueReader& readValues);
    /// Reads `path` as a PLINK subject file, for a fileset or a VCF.
    static SubjectRows readPlink(const std::string& path, const std::string& kind,
                                 const SubjectColumns& columns, const ValueReader& readValues);

    /// The fields of `subject`; throws ZovekError through `fail` (the source's place of the
    /// subject) when the file gives it no row.
    const std::vector<std::string>& rowOf(
        const SubjectRef& subject, const std::function<void(const std::string&)>& fail) const;

    /// Throws ZovekError when the file holds rows beyond the `lines` subject lines of the data
    /// file `inFile`; a PLINK subject file may list subjects the input lacks.
    void checkNoRowBeyond(std::size_t lines, const std::string& inFile) const;

    /// "<kind> file <path>", as the messages name the file.
    const std::string& description() const { return description_; }

  private:
    std::string description_;
    std::size_t firstRowLine_ = 1;                  ///< the line of the first row of a line file
    std::vector<std::vector<std::string>> byLine_;  ///< the rows of a line file
    std::optional<PlinkSubjectFile> byIds_;         ///< the rows of a PLINK subject file
};

}  // namespace zovek
