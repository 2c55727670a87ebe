// Cell summaries of a continuous trait (size, sum, mean, sum of squared deviations) and the
// pooled summary of a set of cells, formed from the cell summaries alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

/// Summary of the trait values of one genotype cell.
struct GroupObject {
    std::uint64_t n = 0;
    double sum = 0.0;
    double average = 0.0;  ///< sum / n, 0 for an empty cell
    double varnum = 0.0;   ///< sum of squared deviations from `average`
};

/// Fills the `dim1` cells of one marker: a pass for sizes and sums, then one for the squared
/// deviations, subjects in input order, missing codes skipped.
void formGroupObjects1D(const std::vector<double>& diagnostic_vect, GenotypeColumnView snp1,
                        std::uint16_t dim1, GroupObject* student_matrix);

/// Fills the `dim1` × `dim2` cells of a pair, cell (r, c) at r × `dim2` + c; a subject missing
/// at either marker is skipped.
void formGroupObjects2D(const std::vector<double>& diagnostic_vect, GenotypeColumnView snp1,
                        GenotypeColumnView snp2, std::uint16_t dim1, std::uint16_t dim2,
                        GroupObject* student_matrix);

/// Diagnostics: one line per cell, "<code> size=<n> average=<mean> variance numerator=<varnum>".
void printGroupObjects1D(std::ostream& out, const GroupObject* student_matrix, std::uint16_t dim1);

/// Diagnostics: one line per cell of a pair, rows in order, each starting with both codes.
void printGroupObjects2D(std::ostream& out, const GroupObject* student_matrix, std::uint16_t dim1,
                         std::uint16_t dim2);

/// Pooled summary of a set of cells: size, trait sum, mean and within-group sum of squares.
struct GroupSummary {
    std::uint64_t n = 0;
    double sum = 0.0;
    double mean = 0.0;  ///< 0 for an empty group
    double num = 0.0;
};

/// Pools the cells c (in cell order) for which `inGroup(c)` holds.
template <typename InGroup>
GroupSummary summariseGroup(const GroupObject* cells, std::size_t count, InGroup inGroup) {
    GroupSummary g;
    for (std::size_t c = 0; c < count; ++c) {
        if (!inGroup(c)) continue;
        g.n += cells[c].n;
        g.sum += cells[c].sum;
    }
    if (g.n == 0) return g;
    g.mean = g.sum / static_cast<double>(g.n);
    for (std::size_t c = 0; c < count; ++c) {
        if (!inGroup(c)) continue;
        const double deviation = cells[c].average - g.mean;
        g.num += cells[c].varnum + static_cast<double>(cells[c].n) * (deviation * deviation);
    }
    return g;
}

}  // namespace zovek
