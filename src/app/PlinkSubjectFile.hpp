// A PLINK file of subject rows: family ID, individual ID, then columns, with an optional header
// line starting "FID IID" that names them. Phenotype, stratum and covariate files all take this
// form and are matched to the subjects of a binary fileset or a VCF by the same rules.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zovek {

class PlinkLineReader;

/// The columns a run reads from a subject file.
struct SubjectColumns {
    std::vector<std::string> names;  ///< named in the header; empty: the first `amount` columns
    std::size_t amount = 0;          ///< columns read when `names` is empty
    std::string nameOption;          ///< the option that names them, for the messages
    std::string what;                ///< what the columns hold ("phenotypes"), for the messages
};

class PlinkSubjectFile {
  public:
    /// Turns the values of one line's columns into the fields kept for its subject; may refuse
    /// a value with `reader.fail`.
    using RowReader = std::function<std::vector<std::string>(
        const std::vector<std::string_view>& values, const PlinkLineReader& reader)>;

    /// Reads `path`, a "<kind> file", keeping `columns` of every subject through `readRow`.
    /// Throws ZovekError naming the file (and line) on a malformed line, a named column the
    /// header lacks, or a subject listed twice.
    static PlinkSubjectFile read(const std::string& path, const std::string& kind,
                                 const SubjectColumns& columns, const RowReader& readRow);

    /// The kept fields of the subject with these IDs, or nullptr when the file does not list it.
    const std::vector<std::string>* fieldsOf(const std::string& familyId,
                                             const std::string& individualId) const;
    /// The same, for a subject known by its individual ID alone (a VCF sample); throws
    /// ZovekError when two subjects of the file share that ID.
    const std::vector<std::string>* fieldsOfIndividual(const std::string& individualId) const;

    /// "<kind> file <path>", as the messages name the file.
    const std::string& description() const { return description_; }

  private:
    std::string description_;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> byIds_;
    std::multimap<std::string, const std::vector<std::string>*> byIndividual_;
};

}  // namespace zovek
