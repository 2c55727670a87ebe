// Per-marker margins of a trait block: the affected subjects of every lane with code 0, with
// code 1 and with a missing genotype. A pair's cells are completed from them, so that only the
// inner cells have to be counted. Each thread keeps the margins of the block it works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "stats/engine/binary/BinaryKernelPopcount.hpp"
#include "stats/engine/binary/BinaryTraitBlock.hpp"
#include "stats/engine/PackedGenotypes.hpp"

namespace zovek {

/// What the binary counting reads besides the trait block.
struct BinaryCountingSource {
    const PackedGenotypes* genotypes = nullptr;
    InstructionSet set = InstructionSet::Portable;
    std::uint64_t stamp = 0;  ///< identity of this source (a kernel) for the margin caches
};

/// Affected subjects per lane of one marker (entries up to the block's lane stride are valid).
struct MarkerLaneMargins {
    std::uint64_t code[2][BinaryTraitBlock::kMaxLanes];  ///< with code 0, with code 1
    std::uint64_t missing[BinaryTraitBlock::kMaxLanes];  ///< with a missing genotype
};

/// The margins of markers `i` and `j` (which may be equal) on `block`, taken from this thread's
/// cache or counted now; both stay valid until this thread's next call.
std::pair<const MarkerLaneMargins*, const MarkerLaneMargins*> laneMargins(
    const BinaryCountingSource& source, const BinaryTraitBlock& block, std::uint64_t i,
    std::uint64_t j);

}  // namespace zovek
