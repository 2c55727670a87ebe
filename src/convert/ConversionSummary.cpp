// Tally of the chromosome column and the lines of the conversion summary.
#include "convert/ConversionSummary.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "app/TextFields.hpp"
#include "convert/PlinkLineReader.hpp"

namespace zovek {

namespace {

/// Chromosomes listed by name in the summary; a file of many contigs shows only the first.
constexpr std::size_t kListedChromosomes = 6;

/// True for "1" to "22", with or without a "chr" prefix in any case.
bool isNumberedAutosome(std::string_view chromosome) {
    // The cast keeps a negative char from reaching std::tolower, whose argument must fit an
    // unsigned char.
    const auto lower = [&](std::size_t k) {
        return std::tolower(static_cast<unsigned char>(chromosome[k]));
    };
    // The size test comes first so that the three lookups stay inside the text. It also asks for
    // at least one character after the prefix: "CHR7" becomes "7", while a bare "chr" stays whole
    // and fails the length test below.
    if (chromosome.size() > 3 && lower(0) == 'c' && lower(1) == 'h' && lower(2) == 'r') {
        chromosome.remove_prefix(3);
    }
    // At most two characters remain, so the number built below cannot exceed 99. A leading zero is
    // refused, so "0", "01" and "chr01" all count as other chromosomes.
    if (chromosome.empty() || chromosome.size() > 2 || chromosome[0] == '0') return false;
    int number = 0;
    for (const char c : chromosome) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    // "22" gives 2 * 10 + 2 = 22 and passes; "23" does not and is tallied under its own name.
    return number <= 22;
}

/// "1 case", "2 cases".
std::string amount(std::size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace

ChromosomeTally tallyChromosomes(const std::string& markerFile, const std::string& kind) {
    PlinkLineReader reader(markerFile, kind);
    ChromosomeTally tally;
    std::unordered_map<std::string, std::size_t> position_map;  // into other_vect
    while (reader.nextLine()) {
        ++tally.markerAmount;
        const std::string_view chromosome = reader.nextField();
        if (isNumberedAutosome(chromosome)) continue;
        // The map offers the index the next entry of other_vect would get; for a name already
        // present, try_emplace ignores it and returns the stored one. The key is the text as
        // written, so "X" and "chrX" are tallied apart.
        const auto [entry, added] =
            position_map.try_emplace(std::string(chromosome), tally.other_vect.size());
        // The entry must be appended before the increment below, which indexes other_vect with the
        // position just stored.
        if (added) tally.other_vect.emplace_back(entry->first, 0);
        ++tally.other_vect[entry->second].second;
    }
    return tally;
}

void writeConversionSummary(std::ostream& out, std::size_t individualAmount,
                            const std::vector<std::string>& diagnostic_vect,
                            DataTypeOption dataTypeOption, const ChromosomeTally& chromosomes) {
    // Holds one trait text per kept individual, so its size is the kept count; it must not exceed
    // individualAmount, or the unsigned subtraction below would wrap around.
    const std::size_t kept = diagnostic_vect.size();
    out << "zovek: " << amount(individualAmount, "individual", "individuals") << " read, " << kept
        << " kept, " << individualAmount - kept << " dropped for a missing phenotype\n";
    if (dataTypeOption == DataTypeOption::Binary) {
        // A case is a trait text of exactly "1"; every other kept individual is reported as a
        // control.
        const auto cases = static_cast<std::size_t>(
            std::count(diagnostic_vect.begin(), diagnostic_vect.end(), "1"));
        out << "zovek: " << amount(cases, "case", "cases") << ", "
            << amount(kept - cases, "control", "controls") << '\n';
    }
    out << "zovek: " << amount(chromosomes.markerAmount, "marker", "markers");
    const std::vector<std::pair<std::string, std::size_t>>& other_vect = chromosomes.other_vect;
    if (!other_vect.empty()) {
        // Sums the markers of all other chromosomes, including those beyond the listing limit.
        std::size_t others = 0;
        for (const auto& [name, markers] : other_vect) others += markers;
        out << ", of which " << others << " on chromosomes other than 1-22 (";
        const std::size_t listed = std::min(other_vect.size(), kListedChromosomes);
        for (std::size_t k = 0; k < listed; ++k) {
            out << (k == 0 ? "" : ", ") << quotedField(other_vect[k].first) << ": "
                << other_vect[k].second;
        }
        // With eight other chromosomes, six are listed and this adds " and 2 more"; the number
        // counts chromosomes, not markers.
        if (listed < other_vect.size()) out << " and " << other_vect.size() - listed << " more";
        out << "), coded like autosomal markers";
    }
    out << std::endl;
}

}  // namespace zovek
