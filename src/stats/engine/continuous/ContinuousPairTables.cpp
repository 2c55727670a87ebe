// The missing genotypes of the markers, and the margins of a marker made on first use.
#include "stats/engine/continuous/ContinuousPairTables.hpp"

#include <algorithm>
#include <atomic>

namespace zovek {
namespace {

std::uint64_t newOwner() {
    static std::atomic<std::uint64_t> owners{0};
    return ++owners;
}

}  // namespace

ContinuousPairTables::ContinuousPairTables(const InputTables& tables,
                                           const BlockGenotypes& genotypes)
    : owner_(newOwner()), words_((genotypes.subjects() + 63) / 64) {
    const std::size_t markers = tables.snp_matrix.size();
    missingAt_.assign(markers, -1);
    counts_.assign(markers * kMarginCodes, 0);
    for (std::uint64_t i = 0; i < markers; ++i) {
        if (!genotypes.covers(i)) continue;
        const CellBits codes = genotypes.markerCells(i);
        std::uint32_t* counts = counts_.data() + i * kMarginCodes;
        std::vector<std::uint64_t> words(words_);
        bool any = false;
        for (std::size_t w = 0; w < words_; ++w) {
            std::uint64_t coded = 0;
            for (std::size_t a = 0; a < codes.count; ++a) coded |= codes.first[a][w];
            const std::size_t first = w * 64;
            const std::size_t inWord = std::min<std::size_t>(64, genotypes.subjects() - first);
            const std::uint64_t subjects =
                inWord == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inWord) - 1;
            words[w] = subjects & ~coded;
            any = any || words[w] != 0;
            for (std::size_t a = 0; a < codes.count; ++a) {
                counts[a] += static_cast<std::uint32_t>(__builtin_popcountll(codes.first[a][w]));
            }
            counts[codes.count] += static_cast<std::uint32_t>(__builtin_popcountll(words[w]));
        }
        if (!any) continue;
        missingAt_[i] = static_cast<std::int64_t>(missing_.size());
        missing_.insert(missing_.end(), words.begin(), words.end());
    }
}

std::size_t ContinuousPairTables::codeBits(const BlockGenotypes& genotypes, std::uint64_t i,
                                           const std::uint64_t** bits,
                                           std::uint32_t* counts) const {
    const CellBits codes = genotypes.markerCells(i);
    for (std::size_t a = 0; a < codes.count; ++a) bits[a] = codes.first[a];
    std::copy(counts_.data() + i * kMarginCodes, counts_.data() + (i + 1) * kMarginCodes, counts);
    bits[codes.count] =
        missingAt_[i] < 0 ? nullptr : missing_.data() + static_cast<std::size_t>(missingAt_[i]);
    return codes.count;
}

PairTable ContinuousPairTables::table(const BlockGenotypes& genotypes, InstructionSet set,
                                      const ContinuousTraitBlock& block, std::uint64_t i,
                                      std::uint64_t j) const {
    PairTable table;
    table.words = words_;
    table.dim1 = codeBits(genotypes, i, table.rowBits, table.rowCounts);
    table.dim2 = codeBits(genotypes, j, table.columnBits, table.columnCounts);
    const std::size_t size = continuousMarginSize(block.rows().stride());
    const auto margins = [&](std::uint64_t marker, const std::uint64_t* const* bits,
                             std::size_t dim) {
        const std::size_t codes = dim + (bits[dim] != nullptr ? 1 : 0);
        return block.margins().get(owner_, missingAt_.size(), size, marker, [&](double* out) {
            continuousMarkerMargins(set, block, bits, codes, words_, out);
        });
    };
    table.rowMargins = margins(i, table.rowBits, table.dim1);
    table.columnMargins = margins(j, table.columnBits, table.dim2);
    return table;
}

}  // namespace zovek
