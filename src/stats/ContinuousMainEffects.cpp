// Reduced pair table and main-effects design rows.
#include "stats/ContinuousMainEffects.hpp"

namespace zovek {

ReducedTable::ReducedTable(const GroupObject* student_matrix, std::uint16_t dim1,
                           std::uint16_t dim2)
    : student_matrix_(student_matrix), dim2_(dim2), rows_(dim1), cols_(dim2) {
    for (std::uint16_t r = 0; r < dim1; ++r) {
        std::uint64_t marginal = 0;
        for (std::uint16_t c = 0; c < dim2; ++c) marginal += student_matrix[r * dim2 + c].n;
        if (marginal != 0) rows_[d1_++] = r;
    }
    for (std::uint16_t c = 0; c < dim2; ++c) {
        std::uint64_t marginal = 0;
        for (std::uint16_t r = 0; r < dim1; ++r) marginal += student_matrix[r * dim2 + c].n;
        if (marginal != 0) cols_[d2_++] = c;
    }
}

std::size_t mainEffectsColumns(const ReducedTable& table, MainEffectsCoding coding, bool adjustSnp1,
                               bool adjustSnp2) {
    const bool coDominant = coding == MainEffectsCoding::CoDominant;
    auto markerColumns = [coDominant](std::size_t codes) {
        return coDominant ? (codes > 0 ? codes - 1 : 0) : 1;
    };
    std::size_t columns = 1;
    if (adjustSnp1) columns += markerColumns(table.d1());
    if (adjustSnp2) columns += markerColumns(table.d2());
    return columns;
}

KeptCellTotals loadMainEffectsDesign(const ReducedTable& table, MainEffectsCoding coding,
                                     bool adjustSnp1, bool adjustSnp2, WeightedLeastSquares& fit) {
    const bool coDominant = coding == MainEffectsCoding::CoDominant;
    KeptCellTotals totals;
    for (std::size_t r = 0; r < table.d1(); ++r) {
        for (std::size_t c = 0; c < table.d2(); ++c) {
            const GroupObject& cell = table.cell(r, c);
            if (cell.n == 0) continue;
            totals.amount_subjects += cell.n;
            totals.SSE += cell.varnum;
            std::uint16_t* row = fit.addRow(cell.n, cell.average);
            row[0] = 1;
            std::size_t next = 1;
            // Co-dominant: row 0 and column 0 are the reference levels.
            if (adjustSnp1) {
                if (!coDominant) {
                    row[next++] = static_cast<std::uint16_t>(r);
                } else {
                    if (r >= 1) row[next + r - 1] = 1;
                    next += table.d1() - 1;
                }
            }
            if (adjustSnp2) {
                if (!coDominant) {
                    row[next] = static_cast<std::uint16_t>(c);
                } else if (c >= 1) {
                    row[next + c - 1] = 1;
                }
            }
        }
    }
    return totals;
}

}  // namespace zovek
