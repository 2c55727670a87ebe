// The two files a conversion writes: the data file in the program's own input format and the
// translation file that tells which pair of alleles each genotype code stands for. Both input
// filesets (pedigree and map, binary fileset) are written through these functions.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/AtomicOutputFile.hpp"
#include "app/InputTables.hpp"
#include "convert/GenotypeObject.hpp"

namespace zovek {

/// Per marker, one line per genotype code: the name padded to 21 characters (at least one
/// space), the two alleles, four spaces and the code; then a line of 30 dashes.
void writeTraductionFile(std::ostream& out, const std::vector<std::string>& snp_names,
                         const std::vector<std::vector<GenotypeObject>>& traduct_matrix);

/// Widest data-file text of one genotype code with its space: "-32768 ".
constexpr std::size_t kMaxCodeText = 7;

/// The text of a code from -9 to 9 with its space, in four bytes, and its length.
struct ShortCodeText {
    char text[4];
    std::size_t size;
};

/// The texts of the codes -9 to 9, at index code + 9.
constexpr std::array<ShortCodeText, 19> shortCodeTexts() {
    std::array<ShortCodeText, 19> table{};
    for (int code = -9; code <= 9; ++code) {
        ShortCodeText& entry = table[static_cast<std::size_t>(code + 9)];
        if (code < 0) entry.text[entry.size++] = '-';
        entry.text[entry.size++] = static_cast<char>('0' + (code < 0 ? -code : code));
        entry.text[entry.size++] = ' ';
    }
    return table;
}

inline constexpr std::array<ShortCodeText, 19> kShortCodeTexts = shortCodeTexts();

/// Writes the data-file text of one genotype code with its space at `out` ("-9 " when
/// missing), which has room for kMaxCodeText bytes, and returns the end of the text. Missing
/// and present genotypes alternate unpredictably, so the usual codes are copied from a table
/// without a branch on their value.
inline char* writeGenotypeCode(char* out, GenotypeCode code) {
    const auto shortIndex = static_cast<std::size_t>(code + 9);
    if (shortIndex < kShortCodeTexts.size()) {
        const ShortCodeText& entry = kShortCodeTexts[shortIndex];
        std::memcpy(out, entry.text, sizeof entry.text);
        return out + entry.size;
    }
    char* end = std::to_chars(out, out + kMaxCodeText, code).ptr;
    *end = ' ';
    return end + 1;
}

/// The header "D " with every marker name followed by a space.
void writeDataHeader(std::ostream& out, const std::vector<std::string>& snp_names);

/// The header, then per kept individual its trait text and the code of every marker, each
/// followed by a space; `codeOf(individual, marker)` gives the codes. Each line is formatted
/// whole into one buffer before it is written, which keeps large conversions fast.
template <typename CodeOf>
void writeDataFile(std::ostream& out, const std::vector<std::string>& snp_names,
                   const std::vector<std::string>& diagnostic_vect, CodeOf codeOf) {
    writeDataHeader(out, snp_names);
    std::vector<char> line;
    for (std::size_t individual = 0; individual < diagnostic_vect.size(); ++individual) {
        const std::string& trait = diagnostic_vect[individual];
        line.resize(trait.size() + 2 + kMaxCodeText * snp_names.size());
        char* end = std::copy(trait.begin(), trait.end(), line.data());
        *end++ = ' ';
        for (std::size_t marker = 0; marker < snp_names.size(); ++marker) {
            end = writeGenotypeCode(end, codeOf(individual, marker));
        }
        *end++ = '\n';
        out.write(line.data(), end - line.data());
    }
}

/// Refuses a data file and a translation file of the same name: both would be written through
/// the same temporary file.
void checkOutputNames(const std::string& dataFile, const std::string& traductionFile);

/// The message of an output file that cannot be created.
std::string outputOpenFailure(const std::string& path);

/// Writes the translation file and then the data file under temporary names and gives both
/// their real names only once both are complete, as a pair: a failure leaves both earlier
/// files as they were, and conversions writing the same two names at the same time never
/// leave the data file of one beside the translation file of the other. Throws ZovekError
/// naming a failed file, the translation file first when both fail.
template <typename CodeOf>
void writeConversionFiles(const std::string& dataFile, const std::string& traductionFile,
                          const std::vector<std::string>& snp_names,
                          const std::vector<std::vector<GenotypeObject>>& traduct_matrix,
                          const std::vector<std::string>& diagnostic_vect, CodeOf codeOf) {
    AtomicOutputFile traduction(traductionFile, outputOpenFailure(traductionFile));
    AtomicOutputFile data(dataFile, outputOpenFailure(dataFile));
    writeTraductionFile(traduction.stream(), snp_names, traduct_matrix);
    writeDataFile(data.stream(), snp_names, diagnostic_vect, codeOf);
    traduction.finish();
    data.finish();
    commitTogether(data, traduction);
}

}  // namespace zovek
