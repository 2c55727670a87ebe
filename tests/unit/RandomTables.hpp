// Pieces of the random input tables of the differential tests: markers of random codes with
// missing ones, and the time order in which the data-file reader hands survival subjects over.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

/// Appends to `tables` a marker of `subjects` codes drawn from 0 .. `codes` - 1, each missing
/// with probability `missing`, with the category count the reader would derive.
inline void appendRandomMarker(std::mt19937& generator, std::size_t subjects, int codes,
                               double missing, const std::string& name) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    GenotypeColumn column(subjects);
    int largest = 0;
    for (GenotypeCode& c : column) {
        c = uniform(generator) < missing
                ? kMissingGenotype
                : static_cast<GenotypeCode>(
                      std::uniform_int_distribution<int>(0, codes - 1)(generator));
        largest = std::max<int>(largest, c);
    }
    tables.snp_matrix.push_back(column);
    tables.dimension_vect.push_back(static_cast<std::uint16_t>(largest + 1));
    tables.snp_names.push_back(name);
}

/// Puts the survival subjects of `tables` and their genotypes in time order (ties as they
/// stand), as the data-file reader hands them over.
inline void sortSurvivalSubjectsByTime() {
    auto& t = tables;
    const std::size_t subjects = t.survival_diagnostic_vect.size();
    std::vector<std::size_t> order(subjects);
    for (std::size_t s = 0; s < subjects; ++s) order[s] = s;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return t.survival_diagnostic_vect[a].time < t.survival_diagnostic_vect[b].time;
    });
    std::vector<SurvivalObject> sorted;
    std::vector<GenotypeColumn> columns(t.snp_matrix.size(), GenotypeColumn(subjects));
    for (std::size_t s = 0; s < subjects; ++s) {
        sorted.push_back(t.survival_diagnostic_vect[order[s]]);
        for (std::size_t m = 0; m < t.snp_matrix.size(); ++m) {
            columns[m][s] = t.snp_matrix[m][order[s]];
        }
    }
    t.survival_diagnostic_vect = sorted;
    t.snp_matrix = columns;
}

}  // namespace zovek
