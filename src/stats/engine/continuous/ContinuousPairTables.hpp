// The tables of the pairs of a run for the one-pass screening: the subjects of every code of
// each marker, its missing genotypes included, and the margins of each marker on a trait block,
// kept with the block and made once per marker. A marker's missing genotypes are formed from its
// codes where a pair needs them, so that a run keeps no more per marker than its code counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/engine/BlockGenotypes.hpp"
#include "stats/engine/InstructionSet.hpp"
#include "stats/engine/continuous/ContinuousKernelOneCellAbove.hpp"
#include "stats/engine/continuous/ContinuousTraitBlock.hpp"

namespace zovek {

class ContinuousPairTables {
  public:
    /// The code counts of every marker of `tables` that `genotypes` covers.
    ContinuousPairTables(const InputTables& tables, const BlockGenotypes& genotypes);

    /// The table of the covered pair `i`, `j` with the margins of both markers on `block` (the
    /// margins null where the block keeps those of another kernel).
    PairTable table(const BlockGenotypes& genotypes, InstructionSet set,
                    const ContinuousTraitBlock& block, std::uint64_t i, std::uint64_t j) const;

  private:
    /// The bit sets of the codes of marker `i`, its missing genotypes (formed into `missing`,
    /// `words_` words; null if none) last, and their subjects; returns the codes but the
    /// missing one.
    std::size_t codeBits(const BlockGenotypes& genotypes, std::uint64_t i,
                         const std::uint64_t** bits, std::uint32_t* counts,
                         std::uint64_t* missing) const;

    std::uint64_t owner_;  ///< tells this kernel's margins from another's in a block
    std::size_t words_ = 0;
    std::vector<std::uint32_t> counts_;  ///< kMarginCodes per marker, the missing ones last
};

}  // namespace zovek
