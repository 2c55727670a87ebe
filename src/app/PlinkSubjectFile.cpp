// Reading of a PLINK subject file line by line, its columns picked by position or by name.
#include "app/PlinkSubjectFile.hpp"

#include <algorithm>
#include <iterator>

#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"
#include "convert/PlinkLineReader.hpp"

namespace zovek {

// Turns a subject file into rows of kept text fields, found by family and individual ID or by
// individual ID alone. The first line settles which column positions are read; a data line is then
// checked for its width and for a repeated subject before `readRow` makes the stored fields from
// its values. Both lookups return pointers into the stored rows, so a caller must not use them
// after those rows are gone.
PlinkSubjectFile PlinkSubjectFile::read(const std::string& path, const std::string& kind,
                                        const SubjectColumns& wanted, const RowReader& readRow) {
    PlinkSubjectFile file;
    file.description_ = kind + " file " + path;
    PlinkLineReader reader(path, kind);

    std::vector<std::size_t> columns;  // positions after the two IDs
    std::vector<std::string_view> fields;
    std::map<std::pair<std::string, std::string>, std::uint64_t> lineOf;
    bool first = true;
    while (reader.nextLine()) {
        fields.clear();
        for (std::string_view field = reader.nextField(); !field.empty();
             field = reader.nextField()) {
            fields.push_back(field);
        }
        if (first) {
            first = false;
            const bool header = fields.size() >= 2 && fields[0] == "FID" && fields[1] == "IID";
            // Positions follow the order of the wanted names, not of the file: with the header
            // "FID IID A B" and the names B, A they are 1, 0, so `readRow` gets B's value first.
            if (!wanted.names.empty()) {
                if (!header) {
                    reader.fail(wanted.nameOption + " needs a header line \"FID IID names...\"");
                }
                for (const std::string& name : wanted.names) {
                    std::size_t k = 2;
                    while (k < fields.size() && fields[k] != name) ++k;
                    if (k == fields.size()) {
                        reader.fail("the header has no column " + quotedField(name));
                    }
                    columns.push_back(k - 2);
                }
            } else {
                for (std::size_t k = 0; k < wanted.amount; ++k) columns.push_back(k);
            }
            // Without a header the first line is itself a subject and goes on to be read below.
            if (header) continue;
        }
        std::size_t widest = 0;
        // Positions count from zero after the two IDs, so position 1 is the fourth field and needs
        // a line of 1 + 3 = 4 fields.
        for (const std::size_t column : columns) widest = std::max(widest, column + 3);
        if (fields.size() < widest) {
            reader.fail(std::to_string(fields.size()) + " fields where the " + wanted.what +
                        " read need " + std::to_string(widest));
        }
        std::vector<std::string_view> values;
        for (const std::size_t column : columns) values.push_back(fields[column + 2]);
        std::pair<std::string, std::string> ids(fields[0], fields[1]);
        // On a repeat, `emplace` leaves the existing entry alone, so `known` still holds the line
        // of the first listing.
        const auto [known, inserted] = lineOf.emplace(ids, reader.lineNumber());
        if (!inserted) {
            reader.fail("the subject " + quotedField(ids.first) + " " + quotedField(ids.second) +
                        " is listed twice (first on line " + std::to_string(known->second) + ")");
        }
        file.byIds_.emplace(std::move(ids), readRow(values, reader));
    }
    // The pointers aim at map nodes, which stay where they are when the map is moved, so the index
    // survives a move of this object.
    for (const auto& [ids, row] : file.byIds_) file.byIndividual_.emplace(ids.second, &row);
    return file;
}

const std::vector<std::string>* PlinkSubjectFile::fieldsOf(const std::string& familyId,
                                                           const std::string& individualId) const {
    const auto found = byIds_.find({familyId, individualId});
    return found == byIds_.end() ? nullptr : &found->second;
}

const std::vector<std::string>* PlinkSubjectFile::fieldsOfIndividual(
    const std::string& individualId) const {
    const auto [first, last] = byIndividual_.equal_range(individualId);
    if (first == last) return nullptr;
    if (std::next(first) != last) {
        throw ZovekError("ERROR! The " + description_ + " lists the individual ID " +
                         quotedField(individualId) +
                         " in more than one family: a sample cannot be matched to it");
    }
    return first->second;
}

}  // namespace zovek
