// Result-file layout shared by the maxT, minP and marginal procedures.
#include "procedures/ResultFileWriter.hpp"

#include <cstdio>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "procedures/PlannedOutputs.hpp"

namespace zovek {

namespace {

// Turns results into lines of padded text columns. The constructor creates the file and writes the
// header; each record then takes its names, its statistic if the header has that column, and last
// the p-value, which ends the line. The output gets its final name only in commit.
constexpr std::size_t kMarkerNameWidth = 11;
constexpr std::size_t kPairNameWidth = 19;

/// The name, one space, and further spaces up to `width` characters.
std::string paddedName(const std::string& name, std::size_t width) {
    std::string column = name + ' ';
    // A marker name of 11 or more characters overruns the width but keeps its one space, so
    // columns shift without running together.
    if (column.size() < width) column.append(width - column.size(), ' ');
    return column;
}

std::string header(int dimension, bool withStatisticColumn) {
    std::string line = dimension == 2 ? paddedName("FirstSNP", kPairNameWidth) +
                                            paddedName("SecondSNP", kPairNameWidth)
                                      : paddedName("SNP", kMarkerNameWidth);
    if (withStatisticColumn) {
        line += settings.dataTypeOption == DataTypeOption::Binary ? "Chi-square " : "F-test     ";
    }
    return line + "pValue";
}

}  // namespace

std::string formatGeneral(double value, int precision) {
    // At 17 digits the longest number takes 24 characters, well within the buffer.
    char text[128];
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    return text;
}

std::string StatisticColumn::next(double testStatValue) {
    const std::string text = formatGeneral(testStatValue, 6);
    const std::size_t point = text.find('.');
    const std::string integerPart = text.substr(0, point);
    const std::size_t d = integerPart.size();
    // Only the first call sets the width; a later, longer integer part is not cut but widens its
    // line.
    if (!integerWidth_) integerWidth_ = d;
    const std::size_t w = *integerWidth_;

    std::string column;
    if (w > d) column.append(w - d, ' ');
    column += integerPart;
    // With first value 12.3456 this gives "12" and ".345"; a following 3.5 gives " 3" and ".5"
    // plus two spaces.
    const std::string decimals = point == std::string::npos ? "" : text.substr(point, 4);
    column += decimals;
    column.append(4 - decimals.size(), ' ');
    column += ' ';
    // Fills the column to 11 characters, the length of both header titles: for width 2, 2 + 4 + 1
    // + 4.
    if (w <= 5) column.append(6 - w, ' ');
    return column;
}

ResultFileWriter::ResultFileWriter(int dimension, bool withStatisticColumn)
    : file_(settings.outFile, resultFileOpenFailure()) {
    file_.stream() << header(dimension, withStatisticColumn) << '\n';
}

void ResultFileWriter::writeNames(const Marker& m) {
    file_.stream() << paddedName(tables.snp_names[m.i], kMarkerNameWidth);
}

void ResultFileWriter::writeNames(const MarkerPair& p) {
    file_.stream() << paddedName(tables.snp_names[p.i], kPairNameWidth)
                   << paddedName(tables.snp_names[p.j], kPairNameWidth);
}

void ResultFileWriter::writeStatistic(double testStatValue) {
    file_.stream() << statisticColumn_.next(testStatValue);
}

void ResultFileWriter::writePValue(double pValue) {
    file_.stream() << formatGeneral(pValue, 3) << '\n';
}

void ResultFileWriter::commit() { file_.commit(); }

}  // namespace zovek
