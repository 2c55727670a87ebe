// Bit sets of the codes of a wide column, and the check of a column's codes.
#include "stats/engine/CodeWords.hpp"

namespace zovek {

namespace code_words {

// Wide columns are turned into the per-code bit sets that packed columns also yield, so the range
// check can test whole words without knowing how a column is held.
CodeWord wideWord(const GenotypeColumnView& column, std::size_t word, std::size_t subjects) {
    const WideCodes wide = column.wideCodes();
    CodeWord codes;
    for (std::size_t k = 0; k < subjects; ++k) {
        const GenotypeCode code = wide[word * kWordSubjects + k];
        const std::uint64_t bit = std::uint64_t{1} << k;
        if (code == kMissingGenotype) {
            codes.missing |= bit;
        } else if (code >= 0 && code <= kLargestPackedCode) {
            codes.code[code] |= bit;
        } else {
            // Such a code sets no bit, so this flag is its only trace.
            codes.wider = true;
        }
    }
    return codes;
}

}  // namespace code_words

bool codesBelow(const GenotypeColumnView& column, std::uint16_t dimension) {
    bool below = true;
    forEachCodeWord(column, [&](std::size_t, const CodeWord& codes) {
        below = below && !codes.wider;
        // With `dimension` 2 only the set of code 2 must be empty; from 3 on, the `wider` flag
        // alone decides.
        for (std::uint16_t code = dimension; code < 3; ++code) {
            below = below && codes.code[code] == 0;
        }
    });
    return below;
}

}  // namespace zovek
