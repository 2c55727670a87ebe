// Counts of the values of two-bit fields packed four to a byte, the first field in the lowest
// bits: the genotypes of a bed file's marker and the codes of a packed genotype column alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zovek {

/// How many of the first `fields` fields of `bytes` hold each value 0 .. 3; the bits past the
/// last field may hold anything.
std::array<std::uint64_t, 4> countTwoBitFields(const std::uint8_t* bytes, std::size_t fields);

}  // namespace zovek
