// The result files of the procedures: the header, the marker-name columns, the statistic
// column of the maxT file and the p-values, written under a temporary name and renamed when
// complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/AtomicOutputFile.hpp"
#include "app/RunSettings.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/ResultRecords.hpp"

namespace zovek {

/// `value` in the general notation of `%.<precision>g`.
std::string formatGeneral(double value, int precision);

/// The statistic column: the integer width W of the first line aligns every later line; each
/// line keeps the point and at most three decimals of the six-digit text, cut off, not rounded.
class StatisticColumn {
public:
    /// The column text of the next line.
    std::string next(double testStatValue);

private:
    std::optional<std::size_t> integerWidth_;
};

/// Makes the counts non-decreasing down the list: a weaker result never gets a smaller p-value
/// than a stronger one.
template <class Count>
void makeNonDecreasing(std::vector<Count>& p_vect) {
    for (std::size_t k = 1; k < p_vect.size(); ++k) {
        if (p_vect[k - 1] > p_vect[k]) p_vect[k] = p_vect[k - 1];
    }
}

class ResultFileWriter {
public:
    /// Creates `outFile` and writes the header of `dimension` (1 or 2), with the statistic
    /// title of the data type when `withStatisticColumn`. Throws "Unable to open outfile" when
    /// the file cannot be created.
    ResultFileWriter(int dimension, bool withStatisticColumn);

    void writeNames(const Marker& m);
    void writeNames(const MarkerPair& p);
    void writeStatistic(double testStatValue);
    /// Writes the p-value with three significant digits and ends the line.
    void writePValue(double pValue);

    /// Renames the complete file to `outFile`; throws when any write failed.
    void commit();

private:
    AtomicOutputFile file_;
    StatisticColumn statisticColumn_;
};

/// The p-value of a result: its numerator over the data sets of the run, the observed data and
/// its `permutationParam` permutations.
inline double resultPValue(PermutationCount numerator) {
    const double dataSetAmount = static_cast<double>(settings.permutationParam) + 1.0;
    return static_cast<double>(numerator) / dataSetAmount;
}

/// Whether the records of a procedure hold the statistic (maxT) rather than a count.
template <class Record>
constexpr bool holdsStatistic =
    std::is_same_v<Record, TestStat1DObject> || std::is_same_v<Record, TestStat2DObject>;

/// Writes `outFile` with one line per record of `top_vect`: the names, the statistic for maxT
/// records, and `resultPValue(numerators[x])` as the p-value.
template <class Record>
void writeResultFile(const std::vector<Record>& top_vect,
                     const std::vector<PermutationCount>& numerators) {
    constexpr bool withStatistic = holdsStatistic<Record>;
    ResultFileWriter file(candidateDimension<CandidateOf<Record>>, withStatistic);
    for (std::size_t x = 0; x < top_vect.size(); ++x) {
        file.writeNames(candidateOf(top_vect[x]));
        if constexpr (withStatistic) file.writeStatistic(top_vect[x].testStatValue);
        file.writePValue(resultPValue(numerators[x]));
    }
    file.commit();
}

}  // namespace zovek
