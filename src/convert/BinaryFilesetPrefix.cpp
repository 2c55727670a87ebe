// The choice between a "-bfile" prefix and the same prefix without a file extension.
#include "convert/BinaryFilesetPrefix.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/ZovekError.hpp"

namespace zovek {

namespace {

// Picks the given prefix or the one left after cutting a fileset extension; one existing file of
// the three is enough to accept it.
constexpr std::array<const char*, 3> kExtensions = {".bed", ".bim", ".fam"};

bool exists(const std::string& path) {
    std::error_code error;
    // With the error code, a failed lookup gives false instead of throwing.
    return std::filesystem::exists(path, error);
}

bool endsWith(const std::string& text, const std::string& end) {
    // Strictly longer, so that a bare ".bed" is not cut to an empty prefix.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string binaryFilesetPrefix(const std::string& given) {
    std::vector<std::string> tried = {given + ".bed"};
    std::string prefix = given;
    // If data.bed.bed exists, data.bed is kept as the prefix; otherwise it becomes data.
    if (!exists(tried.front())) {
        for (const std::string extension : kExtensions) {
            if (endsWith(given, extension))
                prefix = given.substr(0, given.size() - extension.size());
        }
    }
    // With an unchanged prefix the loop adds this name again, and the message would list it twice.
    if (prefix == given) tried.clear();
    for (const std::string extension : kExtensions) {
        if (exists(prefix + extension)) return prefix;
        tried.push_back(prefix + extension);
    }
    std::string names;
    for (const std::string& name : tried) names += (names.empty() ? "" : ", ") + name;
    throw ZovekError("ERROR! Unable to open the binary fileset " + given + ": none of the files " +
                     names + " exists");
}

}  // namespace zovek
