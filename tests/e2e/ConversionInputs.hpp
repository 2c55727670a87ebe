// Small PLINK inputs of the end-to-end conversion tests, in either form (a pedigree and map
// pair, or a binary fileset) and with marker names, phenotypes and chromosomes of the test's
// choice, the command lines that convert them, the traits and marker names a data file holds
// and the marker names of a translation file.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ZovekRun.hpp"

namespace zovek_test {

enum class PlinkForm { PedMap, Binary };

inline const char* formName(PlinkForm form) {
    return form == PlinkForm::PedMap ? "pedigree and map" : "binary fileset";
}

/// Four individuals of family "f", "i0" to "i3", with one genotype of every kind at every marker
/// (two homozygotes, a heterozygote, a missing genotype), as the files `prefix`.ped and .map or
/// `prefix`.bed, .bim and .fam. The phenotypes are those given, by default two affected and two
/// unaffected; the markers lie on the given chromosomes, by default all on chromosome 1.
inline std::map<std::string, std::string> plinkFiles(
    PlinkForm form, const std::string& prefix, const std::vector<std::string>& markers,
    const std::vector<std::string>& phenotypes = {"2", "1", "2", "1"},
    const std::vector<std::string>& chromosomes = {}) {
    const char* genotypes[] = {"A A", "0 0", "A G", "G G"};  // in the order of the bed codes
    const auto individual = [&](std::size_t k) {
        return "f i" + std::to_string(k) + " 0 0 1 " + phenotypes[k];
    };
    const auto chromosome = [&](std::size_t m) {
        return chromosomes.empty() ? std::string("1") : chromosomes[m];
    };
    std::map<std::string, std::string> files;
    if (form == PlinkForm::PedMap) {
        std::string& ped = files[prefix + ".ped"];
        for (std::size_t k = 0; k < 4; ++k) {
            ped += individual(k);
            // Every marker shifts the genotypes by one individual.
            for (std::size_t m = 0; m < markers.size(); ++m) {
                ped += std::string(" ") + genotypes[(k + m) % 4];
            }
            ped += '\n';
        }
        for (std::size_t m = 0; m < markers.size(); ++m) {
            files[prefix + ".map"] += chromosome(m) + " " + markers[m] + " 0 1\n";
        }
        return files;
    }
    std::string& fam = files[prefix + ".fam"];
    for (std::size_t k = 0; k < 4; ++k) fam += individual(k) + '\n';
    std::string& bed = files[prefix + ".bed"];
    bed = "\x6c\x1b\x01";
    for (std::size_t m = 0; m < markers.size(); ++m) {
        files[prefix + ".bim"] += chromosome(m) + " " + markers[m] + " 0 1 A G\n";
        int byte = 0;
        for (std::size_t k = 0; k < 4; ++k) byte |= static_cast<int>((k + m) % 4) << (2 * k);
        bed += static_cast<char>(byte);
    }
    return files;
}

/// Writes `files`, by name, into `folder`.
inline void writeInputs(const fs::path& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, content] : files) writeWholeFile(folder / name, content);
}

/// The conversion of the inputs `prefix` of `form` into `out` and `tr`, for the data type of
/// `typeOption` ("--binary" or "--continuous").
inline std::vector<std::string> conversionArgs(PlinkForm form, const std::string& prefix,
                                               const std::string& out, const std::string& tr,
                                               const std::string& typeOption = "--binary") {
    std::vector<std::string> args = {"--plink2zovek"};
    if (form == PlinkForm::PedMap) {
        args.insert(args.end(), {"-ped", prefix + ".ped", "-map", prefix + ".map"});
    } else {
        args.insert(args.end(), {"-bfile", prefix});
    }
    args.insert(args.end(), {"-o", out, "-tr", tr, typeOption});
    return args;
}

/// The marker names of the header of a data file.
inline std::vector<std::string> dataFileMarkers(const std::string& data) {
    std::istringstream header(data.substr(0, data.find('\n')));
    std::vector<std::string> names;
    std::string name;
    header >> name;  // "D"
    while (header >> name) names.push_back(name);
    return names;
}

/// The trait texts of a data file, the first field of every line after the header.
inline std::vector<std::string> dataFileTraits(const std::string& data) {
    std::istringstream lines(data);
    std::vector<std::string> traits;
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) traits.push_back(line.substr(0, line.find(' ')));
    return traits;
}

/// The marker names of a translation file, each once, in order.
inline std::vector<std::string> translationFileMarkers(const std::string& translation) {
    std::istringstream lines(translation);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        const std::string name = line.substr(0, line.find(' '));
        if (name.find_first_not_of('-') == std::string::npos) continue;  // the dashes
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
}

}  // namespace zovek_test
