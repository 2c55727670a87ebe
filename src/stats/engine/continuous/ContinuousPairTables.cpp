// The missing genotypes of the markers, and the margins of a marker made on first use.
#include "stats/engine/continuous/ContinuousPairTables.hpp"

#include <algorithm>
#include <atomic>

namespace zovek {
namespace {

// The counter is atomic, so objects constructed on different threads still draw distinct numbers;
// the first one drawn is 1.
std::uint64_t newOwner() {
    static std::atomic<std::uint64_t> owners{0};
    return ++owners;
}

/// Word w of the subjects whose genotype at a marker of codes `codes` is missing.
std::uint64_t missingWord(const CellBits& codes, std::size_t subjects, std::size_t w) {
    // A subject is missing when no code has its bit set, so the union of all codes is formed first
    // and then inverted.
    std::uint64_t coded = 0;
    for (std::size_t a = 0; a < codes.count; ++a) coded |= codes.first[a][w];
    // The last word may be partly filled: with 130 subjects, word 2 holds 130 − 128 = 2 of them
    // and the mask is binary 11. Without the mask, the unused bits would count as missing
    // subjects.
    const std::size_t inWord = std::min<std::size_t>(64, subjects - w * 64);
    // A full word is a case of its own because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t present =
        inWord == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inWord) - 1;
    return present & ~coded;
}

}  // namespace

ContinuousPairTables::ContinuousPairTables(const InputTables& tables,
                                           const BlockGenotypes& genotypes)
    : owner_(newOwner()), words_((genotypes.subjects() + 63) / 64) {
    const std::size_t markers = tables.snp_matrix.size();
    // Markers the genotypes do not cover keep counts of 0, so a marker's counts can be found by
    // its index alone.
    counts_.assign(markers * kMarginCodes, 0);
    for (std::uint64_t i = 0; i < markers; ++i) {
        if (!genotypes.covers(i)) continue;
        const CellBits codes = genotypes.markerCells(i);
        std::uint32_t* counts = counts_.data() + i * kMarginCodes;
        for (std::size_t w = 0; w < words_; ++w) {
            for (std::size_t a = 0; a < codes.count; ++a) {
                counts[a] += static_cast<std::uint32_t>(__builtin_popcountll(codes.first[a][w]));
            }
            // The missing count directly follows the marker's own codes: with 2 codes it sits in
            // slot 2, whatever kMarginCodes is.
            counts[codes.count] += static_cast<std::uint32_t>(
                __builtin_popcountll(missingWord(codes, genotypes.subjects(), w)));
        }
    }
}

std::size_t ContinuousPairTables::codeBits(const BlockGenotypes& genotypes, std::uint64_t i,
                                           const std::uint64_t** bits, std::uint32_t* counts,
                                           std::uint64_t* missing) const {
    const CellBits codes = genotypes.markerCells(i);
    for (std::size_t a = 0; a < codes.count; ++a) bits[a] = codes.first[a];
    std::copy(counts_.data() + i * kMarginCodes, counts_.data() + (i + 1) * kMarginCodes, counts);
    bits[codes.count] = nullptr;
    // The count made in the constructor tells whether there is anything to form, so a marker
    // without missing genotypes skips the pass over its words and leaves `missing` unwritten.
    if (counts[codes.count] != 0) {
        for (std::size_t w = 0; w < words_; ++w) {
            missing[w] = missingWord(codes, genotypes.subjects(), w);
        }
        bits[codes.count] = missing;
    }
    return codes.count;
}

PairTable ContinuousPairTables::table(const BlockGenotypes& genotypes, InstructionSet set,
                                      const ContinuousTraitBlock& block, std::uint64_t i,
                                      std::uint64_t j) const {
    PairTable table;
    table.words = words_;
    // The pair's missing genotypes, kept until the thread's next table.
    thread_local std::vector<std::uint64_t> missing;
    // The row marker uses the first `words_` words and the column marker the rest. The resize
    // comes before any pointer is taken, since it may move the buffer that the table's bit sets
    // point into.
    missing.resize(2 * words_);
    table.dim1 = codeBits(genotypes, i, table.rowBits, table.rowCounts, missing.data());
    table.dim2 =
        codeBits(genotypes, j, table.columnBits, table.columnCounts, missing.data() + words_);
    const std::size_t size = continuousMarginSize(block.rows().stride());
    const auto margins = [&](std::uint64_t marker, const std::uint64_t* const* bits,
                             std::size_t dim) {
        // The missing genotypes count as one more code for the margins, while `dim1` and `dim2`
        // leave them out.
        const std::size_t codes = dim + (bits[dim] != nullptr ? 1 : 0);
        return block.margins().get(
            owner_, counts_.size() / kMarginCodes, size, marker,
            [&](double* out) { continuousMarkerMargins(set, block, bits, codes, words_, out); });
    };
    table.rowMargins = margins(i, table.rowBits, table.dim1);
    table.columnMargins = margins(j, table.columnBits, table.dim2);
    return table;
}

}  // namespace zovek
