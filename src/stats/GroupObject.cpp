// Two passes over the subjects that build the continuous cell summaries.
#include "stats/GroupObject.hpp"

namespace zovek {
namespace {

// `cellOf(s)` gives the cell of subject s, or a negative value when a code is missing.
template <typename CellOf>
void formGroupObjects(const std::vector<double>& diagnostic_vect, std::size_t subjects,
                      std::size_t count, GroupObject* student_matrix, CellOf cellOf) {
    // Both passes accumulate with +=, so the cells are cleared first and the caller's buffer may
    // hold anything.
    for (std::size_t c = 0; c < count; ++c) student_matrix[c] = GroupObject{};
    forEachSubject(0, subjects, [&](std::size_t s) {
        const long cell = cellOf(s);
        // The second pass skips the same subjects, so size, sum and squared deviations of a cell
        // describe the same values.
        if (cell < 0) return;
        student_matrix[cell].n += 1;
        student_matrix[cell].sum += diagnostic_vect[s];
    });
    for (std::size_t c = 0; c < count; ++c) {
        GroupObject& g = student_matrix[c];
        // An empty cell gets mean 0 instead of the NaN of 0 / 0, which would spread into every sum
        // over the table.
        g.average = g.n != 0 ? g.sum / static_cast<double>(g.n) : 0.0;
    }
    // Needs the finished means, hence a separate pass. A cell with the values 1, 2 and 6 has sum 9
    // and mean 3, and collects 4 + 1 + 9 = 14.
    forEachSubject(0, subjects, [&](std::size_t s) {
        const long cell = cellOf(s);
        if (cell < 0) return;
        const double deviation = student_matrix[cell].average - diagnostic_vect[s];
        student_matrix[cell].varnum += deviation * deviation;
    });
}

void printGroupObject(std::ostream& out, const GroupObject& cell) {
    out << "size=" << cell.n << " average=" << cell.average << " variance numerator=" << cell.varnum
        << '\n';
}

}  // namespace

void formGroupObjects1D(const std::vector<double>& diagnostic_vect, GenotypeColumnView snp1,
                        std::uint16_t dim1, GroupObject* student_matrix) {
    // The −1 passed here is the cell given for a missing code, which the negative test in
    // `formGroupObjects` skips. The generic lambda lets the subject loop be compiled for the
    // concrete type of `cellOf`.
    withMarkerCells(snp1, -1L, [&](auto cellOf) {
        formGroupObjects(diagnostic_vect, snp1.size(), dim1, student_matrix, cellOf);
    });
}

void formGroupObjects2D(const std::vector<double>& diagnostic_vect, GenotypeColumnView snp1,
                        GenotypeColumnView snp2, std::uint16_t dim1, std::uint16_t dim2,
                        GroupObject* student_matrix) {
    // Widened before multiplying, so that large dimensions do not overflow int.
    const std::size_t count = static_cast<std::size_t>(dim1) * dim2;
    withPairCells(snp1, snp2, dim2, -1L, [&](auto cellOf) {
        formGroupObjects(diagnostic_vect, snp1.size(), count, student_matrix, cellOf);
    });
}

void printGroupObjects1D(std::ostream& out, const GroupObject* student_matrix, std::uint16_t dim1) {
    for (std::uint16_t c = 0; c < dim1; ++c) {
        out << c << ' ';
        printGroupObject(out, student_matrix[c]);
    }
}

void printGroupObjects2D(std::ostream& out, const GroupObject* student_matrix, std::uint16_t dim1,
                         std::uint16_t dim2) {
    for (std::uint16_t r = 0; r < dim1; ++r) {
        for (std::uint16_t c = 0; c < dim2; ++c) {
            out << r << ' ' << c << ' ';
            // Uses the row-after-row layout that `formGroupObjects2D` fills: with `dim2` = 3, cell
            // (2, 1) is at index 7. Passing the dimensions in the other order would print
            // summaries beside the wrong codes.
            printGroupObject(out, student_matrix[r * dim2 + c]);
        }
    }
}

}  // namespace zovek
