// The binary statistics of marker pairs on one trait vector, the observed trait of a scan: the
// genotype bitsets are laid out again with the affected subjects' words first and the
// unaffected subjects' words after them, so that one AND + popcount per word counts a cell's
// affected or its unaffected subjects, and the cells go to the statistic's from-cells entry
// points, bit for bit the value `BinaryTestStat` returns on the trait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stats/BinaryCellCounts.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "app/InputTables.hpp"
#include "stats/engine/binary/BinaryKernelPopcount.hpp"

namespace zovek {

/// Built once per scan; afterwards const and safe to share between threads.
class BinaryObservedPairs {
  public:
    /// The markers of `tables` with at most three codes, on `trait` (status 1 affected, any
    /// other unaffected), laid out straight from the genotype columns; `affected_amount` and
    /// `unaffected_amount` are the totals of the input tables. Throws for a trait whose subjects
    /// are not those of the genotypes, or a version this processor lacks.
    BinaryObservedPairs(const InputTables& tables, const std::vector<std::uint16_t>& trait,
                        std::uint64_t affected_amount, std::uint64_t unaffected_amount,
                        InstructionSet set = activeInstructionSet());

    bool covers(std::uint64_t i) const { return slot_[i] != kNoSlot; }

    /// The cells of the pair (`i`, `j`), rows by the codes of `i`, as `countBinaryCells` forms
    /// them on the trait. Both markers must be covered.
    BinaryCellCounts pairCells(std::uint64_t i, std::uint64_t j) const;

    /// `computeBinary2DTestStat` on the trait.
    double pair(std::uint64_t i, std::uint64_t j) const;
    /// out[k] = pair(`i`, js[k]) for k < `count`, every marker covered: under the one-cell
    /// approach for pairs of one shape together.
    void pairs(std::uint64_t i, const std::uint64_t* js, std::size_t count, double* out) const;
    /// `computeBinary2DAdjust` on the trait.
    double adjustedPair(std::uint64_t i, std::uint64_t j, bool adjustFirst,
                        bool adjustSecond) const;

    /// Affected (v = 0) and unaffected (v = 1) subjects of a marker with code 0, with code 1 and
    /// with a missing genotype.
    struct Margins {
        std::uint64_t code[2][2];
        std::uint64_t missing[2];
    };

  private:
    static constexpr std::size_t kNoSlot = ~std::size_t{0};

    /// The cells of (`i`, `j`): affected of cell c at cells[2c], unaffected at cells[2c + 1];
    /// the affected and unaffected subjects known at both markers in `known`.
    void countPair(std::uint64_t i, std::uint64_t j, std::uint64_t* cells,
                   std::uint64_t* known) const;
    /// The totals of a pair whose cells hold `known` subjects: the input tables' totals less
    /// the subjects left out.
    std::uint64_t callTotal(std::size_t v, const std::uint64_t* known) const {
        return (v == 0 ? affected_amount_ : unaffected_amount_) - (status_[v] - known[v]);
    }

    /// The words of code `code` (< 2) of marker `i`; those of the missing genotypes at code 2.
    const std::uint64_t* bits(std::uint64_t i, std::size_t code) const {
        return bits_.data() + (slot_[i] * 3 + code) * words_;
    }

    InstructionSet set_;
    std::size_t caseWords_ = 0;  ///< the affected subjects' words, before the unaffected ones'
    std::size_t words_ = 0;
    std::uint64_t status_[2] = {0, 0};  ///< affected and unaffected subjects of the trait
    std::uint64_t affected_amount_;
    std::uint64_t unaffected_amount_;
    std::vector<std::size_t> slot_;
    std::vector<std::uint16_t> dimension_;
    std::vector<bool> missing_;
    std::vector<Margins> margins_;
    std::vector<std::uint64_t> bits_;
};

}  // namespace zovek
