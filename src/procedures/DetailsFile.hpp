// The details file of "--details": a tab-separated companion of the result file with one row per
// reported result in rank order, its statistic, count and p-value at full precision, and what
// its genotype cells hold on the observed trait: the subjects of the call, the cell labels and
// the per-cell counts of the data type, the cells in the order "--verbose" prints them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/AtomicOutputFile.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/ResultFileWriter.hpp"
#include "procedures/ResultRecords.hpp"

namespace zovek {

/// What the details file tells of one result besides its rank, names, count and p-value.
struct ResultCells {
    double statistic = 0.0;
    std::uint64_t subjects = 0;  ///< subjects not missing at the marker or either marker
    std::string labels;          ///< rows joined by '/', or "-"
    std::string cellColumns;     ///< the per-cell columns of the data type, tab-separated
};

/// The cells of a marker or pair on the trait table as it is now, which must be the observed
/// order; `statistic` is left 0.
ResultCells describeCells(const Marker& m);
ResultCells describeCells(const MarkerPair& p);

/// The statistic of a marker or pair on the trait table as it is now, as the minP procedure
/// values it.
double observedStatistic(const Marker& m);
double observedStatistic(const MarkerPair& p);

/// The statistic of a reported result: a maxT record holds it, a minP or marginal one is valued
/// on the observed trait.
template <class Record>
double statisticOf(const Record& record) {
    if constexpr (holdsStatistic<Record>) {
        return record.testStatValue;
    } else {
        return observedStatistic(candidateOf(record));
    }
}

/// The cells of every record of `top_vect` when the run writes a details file, else none. The
/// trait table must be in its observed order: a maxT run describes its records before the
/// permutation counts shuffle it.
template <class Record>
std::vector<ResultCells> describeResults(const std::vector<Record>& top_vect) {
    std::vector<ResultCells> described;
    if (settings.detailsFile.empty()) return described;
    described.reserve(top_vect.size());
    for (const Record& record : top_vect) {
        ResultCells cells = describeCells(candidateOf(record));
        cells.statistic = statisticOf(record);
        described.push_back(std::move(cells));
    }
    return described;
}

/// The marker name column, or the two tab-separated columns of a pair.
std::string detailsNames(const Marker& m);
std::string detailsNames(const MarkerPair& p);

/// Writes the details file, rows in rank order, line by line.
class DetailsFileWriter {
  public:
    /// Creates `detailsFile` and writes the header of `dimension` (1 or 2) and the data type.
    explicit DetailsFileWriter(int dimension);

    /// Writes the row of the result at `rank` (from 1), named by `detailsNames`, with the
    /// p-value numerator of the result file.
    void writeRow(std::size_t rank, const std::string& names, PermutationCount numerator,
                  const ResultCells& cells);

    /// Renames the complete file to `detailsFile`; throws when any write failed.
    void commit();

  private:
    AtomicOutputFile file_;
};

/// Writes `detailsFile`, when the run names one, with the row of every record of `top_vect`:
/// `numerators` as the result file takes them, `cells` from `describeResults`.
template <class Record>
void writeDetailsFile(const std::vector<Record>& top_vect,
                      const std::vector<PermutationCount>& numerators,
                      const std::vector<ResultCells>& cells) {
    if (settings.detailsFile.empty()) return;
    DetailsFileWriter file(candidateDimension<CandidateOf<Record>>);
    for (std::size_t x = 0; x < top_vect.size(); ++x) {
        file.writeRow(x + 1, detailsNames(candidateOf(top_vect[x])), numerators[x], cells[x]);
    }
    file.commit();
}

/// The result file, then the details file when the run names one.
template <class Record>
void writeResultAndDetails(const std::vector<Record>& top_vect,
                           const std::vector<PermutationCount>& numerators,
                           const std::vector<ResultCells>& cells) {
    writeResultFile(top_vect, numerators);
    writeDetailsFile(top_vect, numerators, cells);
}

}  // namespace zovek
