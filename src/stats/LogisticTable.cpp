// Retained genotype tables of a pair and the main-effect designs fitted to them.
#include "stats/LogisticTable.hpp"

namespace zovek {

// Turns the genotype counts of a pair into a compact cell list and builds from it the matrices for
// logistic main-effect fits. Empty rows and columns are dropped and the rest renumbered without
// gaps, so a design's columns follow the retained numbers, not the original genotypes. Design row
// s is the s-th listed cell, so both must keep the same order. Each builder first fills the values
// and then derives the index lists of non-zero entries from them.
LogisticTable makeLogisticTable(const BinaryCellCounts& cells) {
    LogisticTable table;
    table.affected_amount = cells.affected_amount;
    table.unaffected_amount = cells.unaffected_amount;

    // Retained position of every row and column of the full table; -1 for an empty one.
    SmallBuffer<int, kSmallCells> retainedRow(cells.rows, -1);
    SmallBuffer<int, kSmallCells> retainedCol(cells.cols, -1);
    for (std::uint16_t r = 0; r < cells.rows; ++r) {
        std::uint64_t marg1size = 0;
        for (std::uint16_t c = 0; c < cells.cols; ++c)
            marg1size += cells.subjects(r * cells.cols + c);
        // The counter serves as the next free position and ends as the number of retained rows:
        // row totals 5, 0, 3 give positions 0, -1, 1 and two rows.
        if (marg1size > 0) retainedRow[r] = table.rows++;
    }
    for (std::uint16_t c = 0; c < cells.cols; ++c) {
        std::uint64_t marg2size = 0;
        for (std::uint16_t r = 0; r < cells.rows; ++r)
            marg2size += cells.subjects(r * cells.cols + c);
        if (marg2size > 0) retainedCol[c] = table.cols++;
    }

    for (std::uint16_t r = 0; r < cells.rows; ++r) {
        for (std::uint16_t c = 0; c < cells.cols; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r) * cells.cols + c;
            const std::uint64_t total = cells.subjects(cell);
            // A cell with subjects lies in a retained row and column, so the casts below never see
            // -1 and the fraction never divides by zero.
            if (total == 0) continue;
            table.row_vect.push_back(static_cast<std::uint16_t>(retainedRow[r]));
            table.col_vect.push_back(static_cast<std::uint16_t>(retainedCol[c]));
            table.affected_vect.push_back(cells.affected_subjects[cell]);
            table.unaffected_vect.push_back(cells.unaffected_subjects[cell]);
            table.totals_vect.push_back(total);
            table.succesfractions_vect.push_back(
                static_cast<double>(cells.affected_subjects[cell]) / static_cast<double>(total));
        }
    }
    return table;
}

namespace {

// Lists the cells of every information entry of a design whose values are set, and the
// non-zero values of every row and every column.
void listProducts(LogisticDesign& design) {
    for (std::size_t s = 0; s < design.rows; ++s) {
        for (std::size_t t = 0; t < design.cols; ++t) {
            if (design.at(s, t) != 0.0) design.rowColumns.push_back(static_cast<std::uint16_t>(t));
        }
        design.rowEnds.push_back(static_cast<std::uint16_t>(design.rowColumns.size()));
    }
    for (std::size_t t = 0; t < design.cols; ++t) {
        for (std::size_t s = 0; s < design.rows; ++s) {
            if (design.at(s, t) != 0.0) design.columnRows.push_back(static_cast<std::uint16_t>(s));
        }
        design.columnEnds.push_back(static_cast<std::uint16_t>(design.columnRows.size()));
    }
    for (std::size_t k = 0; k < design.rows || k < design.cols; ++k) {
        design.everyIndex.push_back(static_cast<std::uint16_t>(k));
    }
    // Entry (s, t) gets index s(s + 1)/2 + t, so (2, 1) is entry 4. An end is pushed even when no
    // cell matches, as for two indicators of the same marker; skipping it would shift all later
    // entries.
    for (std::size_t s = 0; s < design.cols; ++s) {
        for (std::size_t t = 0; t <= s; ++t) {
            for (std::size_t cell = 0; cell < design.rows; ++cell) {
                if (design.at(cell, s) != 0.0 && design.at(cell, t) != 0.0) {
                    design.productCells.push_back(static_cast<std::uint16_t>(cell));
                }
            }
            design.productEnds.push_back(static_cast<std::uint16_t>(design.productCells.size()));
        }
    }
}

}  // namespace

LogisticDesign coDominantDesign(const LogisticTable& table, bool adjustSnp1, bool adjustSnp2) {
    LogisticDesign design;
    // The test for zero rows keeps the unsigned subtraction from wrapping. A single retained row
    // adds no column.
    const std::size_t rowColumns = adjustSnp1 && table.rows > 0 ? table.rows - 1u : 0u;
    const std::size_t colColumns = adjustSnp2 && table.cols > 0 ? table.cols - 1u : 0u;
    design.rows = table.size();
    design.cols = 1 + rowColumns + colColumns;
    design.values.assign(design.rows * design.cols, 0.0);
    for (std::size_t s = 0; s < design.rows; ++s) {
        double* row = design.values.data() + s * design.cols;
        row[0] = 1.0;
        // Position 0 is the reference level and sets no indicator. With three rows and three
        // columns retained, a cell at row 2, column 1 becomes 1, 0, 1, 1, 0.
        if (rowColumns > 0 && table.row_vect[s] > 0) row[table.row_vect[s]] = 1.0;
        if (colColumns > 0 && table.col_vect[s] > 0) row[rowColumns + table.col_vect[s]] = 1.0;
    }
    // Runs once, after the values are final: it tests them for zero and appends to the lists.
    listProducts(design);
    return design;
}

LogisticDesign additiveDesign(const LogisticTable& table, bool adjustSnp1, bool adjustSnp2) {
    LogisticDesign design;
    design.rows = table.size();
    design.cols = adjustSnp1 && adjustSnp2 ? 3 : 2;
    design.values.assign(design.rows * design.cols, 0.0);
    for (std::size_t s = 0; s < design.rows; ++s) {
        double* row = design.values.data() + s * design.cols;
        row[0] = 1.0;
        std::size_t next = 1;
        // The covariate is the retained number: if only genotypes 0 and 2 have subjects, they
        // enter as 0 and 1.
        if (adjustSnp1) row[next++] = table.row_vect[s];
        if (adjustSnp2) row[next] = table.col_vect[s];
    }
    listProducts(design);
    return design;
}

LogisticDesign adjustmentDesign(const LogisticTable& table, AdjustOption adjustOption,
                                bool adjustSnp1, bool adjustSnp2) {
    // The width depends on the choice: a full three by three table with both markers adjusted
    // gives five columns co-dominant, three additive.
    return adjustOption == AdjustOption::CoDominant
               ? coDominantDesign(table, adjustSnp1, adjustSnp2)
               : additiveDesign(table, adjustSnp1, adjustSnp2);
}

}  // namespace zovek
