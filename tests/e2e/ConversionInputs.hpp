// Small PLINK inputs of the end-to-end conversion tests, in either form (a pedigree and map
// pair, or a binary fileset) and with marker names of the test's choice, the command lines
// that convert them, and the marker names a data file and a translation file hold.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zovek_test {

enum class PlinkForm { PedMap, Binary };

inline const char* formName(PlinkForm form) {
    return form == PlinkForm::PedMap ? "pedigree and map" : "binary fileset";
}

/// Four individuals, two affected, with one genotype of every kind at every marker (two
/// homozygotes, a heterozygote, a missing genotype), as the files `prefix`.ped and .map or
/// `prefix`.bed, .bim and .fam.
inline std::map<std::string, std::string> plinkFiles(PlinkForm form, const std::string& prefix,
                                                     const std::vector<std::string>& markers) {
    const char* genotypes[] = {"A A", "0 0", "A G", "G G"};  // in the order of the bed codes
    std::map<std::string, std::string> files;
    if (form == PlinkForm::PedMap) {
        std::string& ped = files[prefix + ".ped"];
        for (int k = 0; k < 4; ++k) {
            ped += "f i" + std::to_string(k) + " 0 0 1 " + (k % 2 == 0 ? "2" : "1");
            // Every marker shifts the genotypes by one individual.
            for (std::size_t m = 0; m < markers.size(); ++m) {
                ped += std::string(" ") + genotypes[(k + m) % 4];
            }
            ped += '\n';
        }
        for (const std::string& name : markers) files[prefix + ".map"] += "1 " + name + " 0 1\n";
        return files;
    }
    std::string& fam = files[prefix + ".fam"];
    for (int k = 0; k < 4; ++k) {
        fam += "f i" + std::to_string(k) + " 0 0 1 " + (k % 2 == 0 ? "2" : "1") + '\n';
    }
    std::string& bed = files[prefix + ".bed"];
    bed = "\x6c\x1b\x01";
    for (std::size_t m = 0; m < markers.size(); ++m) {
        files[prefix + ".bim"] += "1 " + markers[m] + " 0 1 A G\n";
        int byte = 0;
        for (int k = 0; k < 4; ++k) byte |= static_cast<int>((k + m) % 4) << (2 * k);
        bed += static_cast<char>(byte);
    }
    return files;
}

/// The conversion of the inputs `prefix` of `form` into `out` and `tr`.
inline std::vector<std::string> conversionArgs(PlinkForm form, const std::string& prefix,
                                               const std::string& out, const std::string& tr) {
    std::vector<std::string> args = {"--plink2zovek"};
    if (form == PlinkForm::PedMap) {
        args.insert(args.end(), {"-ped", prefix + ".ped", "-map", prefix + ".map"});
    } else {
        args.insert(args.end(), {"-bfile", prefix});
    }
    args.insert(args.end(), {"-o", out, "-tr", tr, "--binary"});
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
