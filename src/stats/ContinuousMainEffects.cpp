// Reduced pair table and the decomposed main-effects design.
#include "stats/ContinuousMainEffects.hpp"

namespace zovek {
namespace {

// Number of design columns: the intercept plus the columns of each adjusted marker.
std::size_t mainEffectsColumns(const ReducedTable& table, MainEffectsCoding coding, bool adjustSnp1,
                               bool adjustSnp2) {
    const bool coDominant = coding == MainEffectsCoding::CoDominant;
    auto markerColumns = [coDominant](std::size_t codes) {
        // The test for zero codes keeps the unsigned subtraction from wrapping on an empty table.
        // Adjusting a 3 × 3 table for both markers gives 1 + 2 + 2 = 5 columns co-dominant and 1 +
        // 1 + 1 = 3 additive.
        return coDominant ? (codes > 0 ? codes - 1 : 0) : 1;
    };
    std::size_t columns = 1;
    if (adjustSnp1) columns += markerColumns(table.d1());
    if (adjustSnp2) columns += markerColumns(table.d2());
    return columns;
}

}  // namespace

ReducedTable::ReducedTable(const GroupObject* student_matrix, std::uint16_t dim1,
                           std::uint16_t dim2)
    : student_matrix_(student_matrix), dim2_(dim2), rows_(dim1), cols_(dim2) {
    // The buffers have room for every code, but only the first `d1_` and `d2_` entries are
    // meaningful. Row totals 10, 0 and 5 give `rows_` 0, 2 and `d1_` 2.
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

MainEffectsFit::MainEffectsFit(const GroupObject* student_matrix, std::uint16_t dim1,
                               std::uint16_t dim2, MainEffectsCoding coding, bool adjustSnp1,
                               bool adjustSnp2)
    : table_(student_matrix, dim1, dim2),
      design_(table_.d1() * table_.d2(),
              mainEffectsColumns(table_, coding, adjustSnp1, adjustSnp2)),
      cell_(table_.d1() * table_.d2()),
      reducedCell_(table_.d1() * table_.d2()) {
    const bool coDominant = coding == MainEffectsCoding::CoDominant;
    for (std::size_t r = 0; r < table_.d1(); ++r) {
        for (std::size_t c = 0; c < table_.d2(); ++c) {
            const GroupObject& cell = table_.cell(r, c);
            if (cell.n == 0) continue;
            // Read before `addRow`, so it is the index of the row about to be added and keeps both
            // position maps in step with the design.
            const std::size_t u = design_.rows();
            cell_[u] = static_cast<std::uint16_t>(table_.index(r, c));
            reducedCell_[u] = static_cast<std::uint16_t>(r * table_.d2() + c);
            amount_subjects_ += cell.n;
            std::uint16_t* row = design_.addRow(cell.n);
            row[0] = 1;
            std::size_t next = 1;
            // Co-dominant: row 0 and column 0 are the reference levels.
            if (adjustSnp1) {
                if (!coDominant) {
                    // The covariate is the reduced row number, not the original code: if only
                    // codes 0 and 2 hold subjects, they enter as 0 and 1.
                    row[next++] = static_cast<std::uint16_t>(r);
                } else {
                    if (r >= 1) row[next + r - 1] = 1;
                    // Advances for the reference row too, so that the second marker's columns
                    // start at the same place in every row. With three rows the first marker owns
                    // columns 1 and 2, and c = 1 sets column 3.
                    next += table_.d1() - 1;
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
    // Must follow the loop, as the decomposition needs all rows; callers learn from `fits()`
    // whether it succeeded.
    fits_ = design_.decompose();
}

}  // namespace zovek
