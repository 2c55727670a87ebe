// The cells of the reported results and the rows of the details file.
#include "procedures/DetailsFile.hpp"

#include <cstdint>
#include <limits>
#include <type_traits>

#include "app/InputTables.hpp"
#include "procedures/PlannedOutputs.hpp"
#include "procedures/StatisticSelection.hpp"
#include "stats/BinaryCellCounts.hpp"
#include "stats/GroupObject.hpp"

namespace zovek {

namespace {

/// The genotype cells of one marker (a single row) or of a pair (a row per code of the first
/// marker, a column per code of the second), and the cell of every subject.
struct CellGrid {
    static constexpr std::size_t kNoCell = std::numeric_limits<std::size_t>::max();

    GenotypeColumnView first;
    GenotypeColumnView second;  ///< empty for one marker
    bool isPair;
    std::uint16_t rows;
    std::uint16_t cols;

    bool pair() const { return isPair; }
    std::size_t cells() const { return static_cast<std::size_t>(rows) * cols; }
    std::size_t subjects() const { return first.size(); }

    /// The cell of subject `s`, row after row, or `kNoCell` when a code is missing.
    std::size_t cellOf(std::size_t s) const {
        const GenotypeCode code1 = first[s];
        if (code1 == kMissingGenotype) return kNoCell;
        if (!isPair) return static_cast<std::size_t>(code1);
        const GenotypeCode code2 = second[s];
        if (code2 == kMissingGenotype) return kNoCell;
        return static_cast<std::size_t>(code1) * cols + static_cast<std::size_t>(code2);
    }
};

CellGrid gridOf(const Marker& m) {
    return {tables.snp_matrix[m.i], {}, false, 1, tables.dimension_vect[m.i]};
}
CellGrid gridOf(const MarkerPair& p) {
    return {tables.snp_matrix[p.i], tables.snp_matrix[p.j], true, tables.dimension_vect[p.i],
            tables.dimension_vect[p.j]};
}

/// `text(c)` of every cell, row after row: the cells of a row joined by `between`, the rows by
/// '/'.
template <class Text>
std::string cellRows(const CellGrid& grid, Text text, const char* between = ",") {
    std::string rows;
    for (std::size_t c = 0; c < grid.cells(); ++c) {
        if (c > 0) rows += c % grid.cols == 0 ? "/" : between;
        rows += text(c);
    }
    return rows;
}

/// The subjects of every cell for which `counted(s)` holds.
template <class Counted>
std::vector<std::uint64_t> subjectsPerCell(const CellGrid& grid, Counted counted) {
    std::vector<std::uint64_t> amounts(grid.cells(), 0);
    for (std::size_t s = 0; s < grid.subjects(); ++s) {
        const std::size_t cell = grid.cellOf(s);
        if (cell != CellGrid::kNoCell && counted(s)) ++amounts[cell];
    }
    return amounts;
}

/// The subject counts of every cell as `cellRows`.
template <class Amounts>
std::string amountRows(const CellGrid& grid, const Amounts& amounts) {
    return cellRows(grid, [&](std::size_t c) { return std::to_string(amounts[c]); });
}

const auto everySubject = [](std::size_t) { return true; };

/// The labels of the cells, row after row, and the per-cell columns of the data type.
struct CellColumns {
    std::string labels;  ///< one per cell, empty for a statistic without labels
    std::string columns;
};

CellColumns cellColumns(const BinaryTrait& trait, const CellGrid& grid) {
    const BinaryCellCounts cells =
        grid.pair() ? countBinaryCells(trait, grid.first, grid.second, grid.rows, grid.cols,
                                       tables.affected_amount, tables.unaffected_amount)
                    : countBinaryCells(trait, grid.first, grid.cols, tables.affected_amount,
                                       tables.unaffected_amount);
    return {BinaryTestStat::cellLabels(cells, grid.pair()),
            amountRows(grid, cells.affected_subjects) + '\t' +
                amountRows(grid, cells.unaffected_subjects)};
}

CellColumns cellColumns(const ContinuousTrait& trait, const CellGrid& grid) {
    std::vector<GroupObject> cells(grid.cells());
    if (grid.pair()) {
        formGroupObjects2D(trait, grid.first, grid.second, grid.rows, grid.cols, cells.data());
    } else {
        formGroupObjects1D(trait, grid.first, grid.cols, cells.data());
    }
    const std::string sizes =
        cellRows(grid, [&](std::size_t c) { return std::to_string(cells[c].n); });
    const std::string means = cellRows(grid, [&](std::size_t c) {
        return cells[c].n == 0 ? std::string("NA") : formatGeneral(cells[c].average, 6);
    });
    return {ContinuousTestStat::cellLabels(cells.data(), grid.rows, grid.cols, grid.pair()),
            sizes + '\t' + means};
}

CellColumns cellColumns(const SurvivalTrait& trait, const CellGrid& grid) {
    // Single markers carry no survival statistic, and so no labels.
    std::string labels = grid.pair() ? SurvivalTestStat::cellLabels(trait, grid.first, grid.second,
                                                                    grid.rows, grid.cols)
                                     : std::string();
    const auto event = [&](std::size_t s) { return !trait[s].censoring; };
    return {std::move(labels), amountRows(grid, subjectsPerCell(grid, everySubject)) + '\t' +
                                   amountRows(grid, subjectsPerCell(grid, event))};
}

CellColumns cellColumns(const MultiTrait& trait, const CellGrid& grid) {
    std::string labels = grid.pair() ? MultiTestStat::cellLabels(trait, grid.first, grid.second,
                                                                 grid.rows, grid.cols)
                                     : MultiTestStat::cellLabels(trait, grid.first, grid.cols);
    return {std::move(labels), amountRows(grid, subjectsPerCell(grid, everySubject))};
}

/// Whether the run values `c` by the main-effect adjusted statistic, whose labels belong to
/// the cells its model retains and are not shown.
template <class Trait>
bool adjusted(const Marker&) {
    return false;
}
template <class Trait>
bool adjusted(const MarkerPair& p) {
    return pairAdjustmentOfRun() != PairAdjustment::None &&
           CandidateStatistic<Trait>(pairAdjustmentOfRun()).callFor(p).adjusted;
}

template <class Candidate>
ResultCells describe(const Candidate& c) {
    return visitTraitTable([&](const auto& trait) {
        using Trait = std::decay_t<decltype(trait)>;
        const CellGrid grid = gridOf(c);
        CellColumns cells = cellColumns(trait, grid);
        ResultCells described;
        for (std::size_t s = 0; s < grid.subjects(); ++s) {
            if (grid.cellOf(s) != CellGrid::kNoCell) ++described.subjects;
        }
        described.labels =
            cells.labels.empty() || adjusted<Trait>(c)
                ? "-"
                : cellRows(
                      grid, [&](std::size_t k) { return cells.labels.substr(k, 1); }, "");
        described.cellColumns = std::move(cells.columns);
        return described;
    });
}

template <class Candidate>
double statisticNow(const Candidate& c) {
    return visitTraitTable([&](const auto& trait) {
        using Trait = std::decay_t<decltype(trait)>;
        return CandidateStatistic<Trait>(PairAdjustment::None)(trait, c);
    });
}

/// The per-cell column titles of the data type.
const char* cellTitles() {
    switch (settings.dataTypeOption) {
        case DataTypeOption::Binary:
            return "affected\tunaffected";
        case DataTypeOption::Continuous:
            return "n\tmean";
        case DataTypeOption::Survival:
            return "n\tevents";
        case DataTypeOption::Multi:
        case DataTypeOption::Unset:
            break;
    }
    return "n";
}

}  // namespace

ResultCells describeCells(const Marker& m) { return describe(m); }
ResultCells describeCells(const MarkerPair& p) { return describe(p); }

double observedStatistic(const Marker& m) { return statisticNow(m); }
double observedStatistic(const MarkerPair& p) { return statisticNow(p); }

std::string detailsNames(const Marker& m) { return tables.snp_names[m.i]; }
std::string detailsNames(const MarkerPair& p) {
    return tables.snp_names[p.i] + '\t' + tables.snp_names[p.j];
}

DetailsFileWriter::DetailsFileWriter(int dimension)
    : file_(settings.detailsFile, detailsFileOpenFailure()) {
    file_.stream() << "rank\t" << (dimension == 2 ? "marker1\tmarker2" : "marker")
                   << "\tstatistic\tcount\tp_value\tsubjects\thlo\t" << cellTitles() << '\n';
}

void DetailsFileWriter::writeRow(std::size_t rank, const std::string& names,
                                 PermutationCount numerator, const ResultCells& cells) {
    // The count of permutations behind the p-value: the numerator counts the observed data too.
    const std::int64_t count = static_cast<std::int64_t>(numerator) - 1;
    file_.stream() << rank << '\t' << names << '\t' << formatGeneral(cells.statistic, 17) << '\t'
                   << count << '\t' << formatGeneral(resultPValue(numerator), 17) << '\t'
                   << cells.subjects << '\t' << cells.labels << '\t' << cells.cellColumns << '\n';
}

void DetailsFileWriter::commit() { file_.commit(); }

}  // namespace zovek
