// The computation information of "--verbose": every kept marker or pair by name, followed by the
// diagnostics its statistic prints when evaluated once more on the trait table.
#pragma once

#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "app/InputTables.hpp"
#include "procedures/ResultRecords.hpp"
#include "procedures/StatisticSelection.hpp"

namespace zovek {

inline std::string markerNames(const Marker& m) { return tables.snp_names[m.i]; }
inline std::string markerNames(const MarkerPair& p) {
    return tables.snp_names[p.i] + ' ' + tables.snp_names[p.j];
}

/// Prints the names of every record of `top_vect`, then, when `withDiagnostics`, the
/// diagnostics of its statistic (the pair statistic without adjustment), then an empty line.
template <class Record>
void writeComputationInfo(const std::vector<Record>& top_vect, bool withDiagnostics) {
    for (const Record& record : top_vect) {
        const CandidateOf<Record> candidate = candidateOf(record);
        std::cout << markerNames(candidate) << '\n';
        if (withDiagnostics) {
            visitTraitTable([&](const auto& trait) { statisticWithDiagnostics(trait, candidate); });
        }
        std::cout << '\n';
    }
}

}  // namespace zovek
