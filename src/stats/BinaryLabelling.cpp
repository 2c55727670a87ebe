// Per-cell labelling of binary cells by chi-square tests or by the overall ratio, and pooling.
#include "stats/BinaryLabelling.hpp"

#include "stats/BinaryChiSquare.hpp"

namespace zovek {

// Turns the counts of genotype cells into one label per cell and then into three pooled groups.
// The one-cell approach hands each cell and its complement to the chi-square test here, while the
// ratio labelling compares cells with the overall ratio and tests nothing. Either set of labels
// can then go to the pooling step, which needs them in the cell order of the same summary.
char labelCellAgainstRest(std::uint64_t u, std::uint64_t f, std::uint64_t uRest,
                          std::uint64_t fRest, std::uint16_t minGroupSize, double criticalValue) {
    if (u + f < minGroupSize || uRest + fRest < minGroupSize) return 'O';
    const double du = static_cast<double>(u);
    const double df = static_cast<double>(f);
    const double duRest = static_cast<double>(uRest);
    const double dfRest = static_cast<double>(fRest);
    // A chi-square equal to the critical value is significant.
    if (chiSquare2x2(du, df, duRest, dfRest) < criticalValue) return 'O';
    // The sign gives the direction: u = 10, f = 30 against uRest = 40, fRest = 20 yields 10 × 20 −
    // 40 × 30 = −1000, so the cell is 'H'.
    const double determinant = du * dfRest - duRest * df;
    return determinant < 0 ? 'H' : 'L';
}

BinaryLabels labelByOneCellApproach(const BinaryCellCounts& cells, std::uint16_t minGroupSize,
                                    double criticalValue) {
    BinaryLabels labels(cells.cellCount(), 'O');
    for (std::size_t cell = 0; cell < cells.cellCount(); ++cell) {
        const std::uint64_t u = cells.unaffected_subjects[cell];
        const std::uint64_t f = cells.affected_subjects[cell];
        // The rest is the totals minus the cell, so the totals must cover the cells' own subjects;
        // a smaller total would wrap around in unsigned arithmetic.
        labels[cell] = labelCellAgainstRest(u, f, cells.unaffected_amount - u,
                                            cells.affected_amount - f, minGroupSize, criticalValue);
    }
    return labels;
}

BinaryLabels labelKivLike(const BinaryCellCounts& cells) {
    const double overall =
        static_cast<double>(cells.affected_amount) / static_cast<double>(cells.unaffected_amount);
    BinaryLabels labels(cells.cellCount(), 'O');
    for (std::size_t cell = 0; cell < cells.cellCount(); ++cell) {
        const std::uint64_t u = cells.unaffected_subjects[cell];
        const std::uint64_t f = cells.affected_subjects[cell];
        if (u > 0) {
            // A ratio equal to the overall one counts as high: 10 / 20 against an overall 50 / 100
            // gives 'H'.
            labels[cell] = static_cast<double>(f) / static_cast<double>(u) >= overall ? 'H' : 'L';
        } else if (f > 0) {
            // Without unaffected subjects there is no finite ratio, so the cell is 'H' without
            // dividing.
            labels[cell] = 'H';
        }
    }
    return labels;
}

BinaryGroupCounts poolByLabel(const BinaryCellCounts& cells, const BinaryLabels& labels) {
    std::uint64_t unaffectedH = 0, affectedH = 0, unaffectedL = 0, affectedL = 0;
    std::uint64_t unaffectedO = 0, affectedO = 0;
    for (std::size_t cell = 0; cell < cells.cellCount(); ++cell) {
        const std::uint64_t u = cells.unaffected_subjects[cell];
        const std::uint64_t f = cells.affected_subjects[cell];
        if (labels[cell] == 'O') {
            unaffectedO += u;
            affectedO += f;
        } else if (labels[cell] == 'L') {
            unaffectedL += u;
            affectedL += f;
        } else {
            unaffectedH += u;
            affectedH += f;
        }
    }
    BinaryGroupCounts groups;
    groups.unaffectedH = static_cast<double>(unaffectedH);
    groups.affectedH = static_cast<double>(affectedH);
    groups.unaffectedL = static_cast<double>(unaffectedL);
    groups.affectedL = static_cast<double>(affectedL);
    groups.unaffectedO = static_cast<double>(unaffectedO);
    groups.affectedO = static_cast<double>(affectedO);
    return groups;
}

}  // namespace zovek
