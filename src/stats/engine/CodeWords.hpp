// The genotypes of a column 64 subjects at a time as bit sets, one per code: what the
// bit-packed genotype structures of the kernels are built from, whether the column is held
// packed (two bits a genotype, turned into bit sets by a few shifts) or wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/GenotypeColumnView.hpp"

namespace zovek {

/// Subjects 64 w .. 64 w + 63 of a column: bit k stands for subject 64 w + k.
struct CodeWord {
    std::uint64_t code[3] = {0, 0, 0};  ///< the subjects with code 0, 1 and 2
    std::uint64_t missing = 0;          ///< the subjects with a missing genotype
    bool wider = false;                 ///< a subject has a code above 2
};

/// Word `word` of `column`; subjects past the column's end are in no set.
CodeWord codeWord(const GenotypeColumnView& column, std::size_t word);

/// Whether every code of `column` is missing or below `dimension`.
bool codesBelow(const GenotypeColumnView& column, std::uint16_t dimension);

}  // namespace zovek
