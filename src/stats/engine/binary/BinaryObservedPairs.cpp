// Status-sorted bitsets of the observed trait and the counting of a pair's cells on them: the
// inner cells (codes below each marker's last) by AND + popcount, once over the affected words
// and once over the unaffected ones, the subjects missing at a marker of the pair through the
// (sparse) missing masks, the other cells completed from the markers' margins.
#include "stats/engine/binary/BinaryObservedPairs.hpp"

#include <immintrin.h>

#include <algorithm>
#include <string>

#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/engine/CodeWords.hpp"
#include "stats/engine/binary/BinaryCellCompletion.hpp"
#include "stats/engine/binary/BinaryObservedOneCell.hpp"

namespace zovek {
namespace {

// Counts the cells of marker pairs on bitsets whose bits are ordered by trait status, so that the
// word index alone tells affected from unaffected and no status mask enters the counting. The
// constructor builds the bitsets and margins of the covered markers once. `countPair` combines
// those of two markers, and every pair statistic draws its cells from it, one pair at a time or
// through `pairs` in groups. Markers without a slot have no bitsets, so the pair methods are for
// markers that have one.
constexpr std::size_t kMaxCounted = 9;  // 2 × 2 inner cells and 5 missing-mask kinds

// Words of `subjects` subjects, rounded up to whole registers of four words.
std::size_t wholeRegisters(std::uint64_t subjects) {
    // 0 subjects take 0 words, 1 to 256 take 4, and 257 take 8. The AVX2 count steps four words at
    // a time and relies on this: with a partial register, a load at the end of the affected words
    // would take in unaffected ones.
    return static_cast<std::size_t>((subjects + 255) / 256 * 4);
}

// The inner cells of a Rows × Cols pair over words [begin, end): counted[kind * 2 + v], v = 0
// for the affected words, 1 for the unaffected ones: the portable version.
template <std::size_t Rows, std::size_t Cols>
inline __attribute__((always_inline)) void countInnerCells(const std::uint64_t* const* first,
                                                           const std::uint64_t* const* second,
                                                           std::size_t caseWords, std::size_t words,
                                                           std::uint64_t* counted) {
    constexpr std::size_t innerRows = Rows - 1;
    constexpr std::size_t innerCols = Cols - 1;
    constexpr std::size_t inner = innerRows * innerCols;
    // A marker with a single code leaves no inner cells. Nothing is then written to `counted`, and
    // the arrays below, which would have length zero, are not instantiated.
    if constexpr (inner > 0) {
        // Half v runs from bounds[v] to bounds[v + 1]. With no affected subjects the first half is
        // empty and its counts are written as zero.
        const std::size_t bounds[3] = {0, caseWords, words};
        for (std::size_t v = 0; v < 2; ++v) {
            std::uint64_t acc[inner] = {};
            for (std::size_t w = bounds[v]; w < bounds[v + 1]; ++w) {
                for (std::size_t r = 0; r < innerRows; ++r) {
                    const std::uint64_t x = first[r][w];
                    for (std::size_t c = 0; c < innerCols; ++c) {
                        acc[r * innerCols + c] +=
                            static_cast<std::uint64_t>(__builtin_popcountll(x & second[c][w]));
                    }
                }
            }
            // The sums are assigned, not added, so `counted` needs no clearing for the inner
            // kinds.
            for (std::size_t k = 0; k < inner; ++k) counted[k * 2 + v] = acc[k];
        }
    }
}

template <std::size_t Rows, std::size_t Cols>
void countInnerPortable(const std::uint64_t* const* first, const std::uint64_t* const* second,
                        std::size_t caseWords, std::size_t words, std::uint64_t* counted) {
    countInnerCells<Rows, Cols>(first, second, caseWords, words, counted);
}

// Adds the byte popcounts of the inner cells of four words at `w` to `bytes`.
template <std::size_t InnerRows, std::size_t InnerCols>
__attribute__((target(ZOVEK_AVX2_FEATURES), always_inline)) inline void countRegister(
    const std::uint64_t* const* first, const std::uint64_t* const* second, std::size_t w,
    __m256i* bytes) {
    // The sixteen entries are given twice because the shuffle looks up within each 128-bit half of
    // the register separately.
    const __m256i nibbleCounts = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                  1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i x[InnerRows];
    __m256i y[InnerCols];
    for (std::size_t r = 0; r < InnerRows; ++r) {
        x[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first[r] + w));
    }
    for (std::size_t c = 0; c < InnerCols; ++c) {
        y[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second[c] + w));
    }
    for (std::size_t r = 0; r < InnerRows; ++r) {
        for (std::size_t c = 0; c < InnerCols; ++c) {
            const __m256i m = _mm256_and_si256(x[r], y[c]);
            // The byte 0xB7 gives 3 for its low nibble 7 and 3 for its high nibble B, 6 bits in
            // all. The masking matters in both lookups: the shuffle returns zero for an index byte
            // with its top bit set, and the 16-bit shift moves bits of the neighbouring byte into
            // the upper half of a byte.
            const __m256i low = _mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(m, lowNibbles));
            const __m256i high = _mm256_shuffle_epi8(
                nibbleCounts, _mm256_and_si256(_mm256_srli_epi16(m, 4), lowNibbles));
            // Each call adds at most 8 to a byte, and the addition wraps silently, so the caller
            // has to empty `bytes` into wider sums in time.
            bytes[r * InnerCols + c] =
                _mm256_add_epi8(bytes[r * InnerCols + c], _mm256_add_epi8(low, high));
        }
    }
}

// The same with AVX2, four words to a register: the popcount of every byte by two lookups of
// its nibbles, byte sums widened to 64-bit sums every 31 registers (31 × 8 < 256). Each half
// of the words is a whole number of registers.
template <std::size_t Rows, std::size_t Cols>
__attribute__((target(ZOVEK_AVX2_FEATURES))) void countInnerAvx2(const std::uint64_t* const* first,
                                                    const std::uint64_t* const* second,
                                                    std::size_t caseWords, std::size_t words,
                                                    std::uint64_t* counted) {
    constexpr std::size_t innerRows = Rows - 1;
    constexpr std::size_t innerCols = Cols - 1;
    constexpr std::size_t inner = innerRows * innerCols;
    if constexpr (inner > 0) {
        const __m256i zero = _mm256_setzero_si256();
        // 124 words, counted in words because `w` is. A 32nd register could bring a byte to 256,
        // which wraps to 0. A half of 200 words is taken as runs of 124 and 76.
        constexpr std::size_t kBytesRun = 31 * 4;
        const std::size_t bounds[3] = {0, caseWords, words};
        for (std::size_t v = 0; v < 2; ++v) {
            __m256i total[inner];
            for (std::size_t k = 0; k < inner; ++k) total[k] = zero;
            for (std::size_t begin = bounds[v]; begin < bounds[v + 1]; begin += kBytesRun) {
                const std::size_t end = std::min(bounds[v + 1], begin + kBytesRun);
                __m256i bytes[inner];
                for (std::size_t k = 0; k < inner; ++k) bytes[k] = zero;
                for (std::size_t w = begin; w < end; w += 4) {
                    countRegister<innerRows, innerCols>(first, second, w, bytes);
                }
                for (std::size_t k = 0; k < inner; ++k) {
                    // The sum of absolute differences from zero is the plain sum of each group of
                    // eight bytes, at most 8 × 248 = 1984 per run, left in four 64-bit lanes.
                    total[k] = _mm256_add_epi64(total[k], _mm256_sad_epu8(bytes[k], zero));
                }
            }
            for (std::size_t k = 0; k < inner; ++k) {
                alignas(32) std::uint64_t lanes[4];
                _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total[k]);
                counted[k * 2 + v] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
            }
        }
    }
}

std::uint64_t popcountOf(std::uint64_t x) {
    return static_cast<std::uint64_t>(__builtin_popcountll(x));
}

}  // namespace

BinaryObservedPairs::BinaryObservedPairs(const InputTables& tables,
                                         const std::vector<std::uint16_t>& trait,
                                         std::uint64_t affected_amount,
                                         std::uint64_t unaffected_amount, InstructionSet set)
    : set_(set), affected_amount_(affected_amount), unaffected_amount_(unaffected_amount) {
    // Checked before anything is built, since `countPair` later picks its instructions from `set_`
    // without asking the processor again.
    if (!processorRuns(set)) {
        throw ZovekError(std::string("ERROR! The ") + instructionSetName(set) +
                         " version of the binary kernel cannot run on this processor");
    }
    const std::size_t markers = tables.snp_matrix.size();
    const std::size_t subjects = markers == 0 ? 0 : tables.snp_matrix[0].size();
    // Without markers there is no subject count to compare with, so a trait of any length is
    // accepted and no positions are assigned.
    if (trait.size() != subjects && markers > 0) {
        throw ZovekError("ERROR! A trait of " + std::to_string(trait.size()) +
                         " subjects does not match genotypes of " + std::to_string(subjects) +
                         " subjects");
    }
    // Subject s goes to bit position[s]: the affected subjects in order from 0, the unaffected
    // ones in order from the first word after them.
    for (const std::uint16_t status : trait) ++status_[status == 1 ? 0 : 1];
    // 300 affected and 100 unaffected subjects give 8 and 4 words, so the unaffected ones start at
    // bit 512. Bits 300 to 511 belong to nobody and stay zero in every bitset.
    caseWords_ = wholeRegisters(status_[0]);
    words_ = caseWords_ + wholeRegisters(status_[1]);
    std::vector<std::size_t> position(subjects);
    std::size_t next[2] = {0, caseWords_ * 64};
    // Any status other than 1 counts as unaffected, as in the tally above; the two must agree or
    // the halves would overflow their words. The trait 1, 0, 1 gives the positions 0, 256, 1.
    for (std::size_t s = 0; s < subjects; ++s) position[s] = next[trait[s] == 1 ? 0 : 1]++;

    // A slot for every marker of at most three codes whose codes lie below its dimension.
    slot_.assign(markers, kNoSlot);
    dimension_.assign(markers, 0);
    missing_.assign(markers, false);
    std::size_t slots = 0;
    for (std::size_t m = 0; m < markers; ++m) {
        const std::uint16_t dimension = tables.dimension_vect[m];
        const GenotypeColumnView column = tables.snp_matrix[m];
        // A marker skipped here keeps `kNoSlot` and dimension 0.
        if (column.size() != subjects || dimension == 0 || dimension > 3) continue;
        bool within = true;
        forEachCodeWord(column, [&](std::size_t, const CodeWord& codes) {
            within = within && codesWithin(codes, dimension);
        });
        // Slots are numbered without gaps, so only the markers that pass take storage. This is why
        // the slots are settled in a pass of their own, before the bitsets are sized.
        if (within) slot_[m] = slots++;
    }
    margins_.assign(slots, Margins{});
    // Three bitsets of `words_` words per slot: with 12 words, code 1 of slot 2 starts at word (2
    // × 3 + 1) × 12 = 84. The zero fill is needed because bits are only ever set by OR.
    bits_.assign(slots * 3 * words_, 0);
    for (std::size_t m = 0; m < markers; ++m) {
        if (!covers(m)) continue;
        dimension_[m] = tables.dimension_vect[m];
        std::uint64_t* const planes = bits_.data() + slot_[m] * 3 * words_;
        // Code 0, code 1 and the missing genotypes, each subject at its place by status.
        forEachCodeWord(tables.snp_matrix[m], [&](std::size_t w, const CodeWord& codes) {
            // Code 2 gets no bitset: a subject in none of these three has it, and its counts
            // follow from the margins.
            const std::uint64_t source[3] = {codes.code[0], codes.code[1], codes.missing};
            for (std::size_t code = 0; code < 3; ++code) {
                std::uint64_t* const target = planes + code * words_;
                // `word &= word - 1` drops the lowest set bit, so the loop runs once per subject
                // present: 0b1010 yields the offsets 1 and 3.
                for (std::uint64_t word = source[code]; word != 0; word &= word - 1) {
                    const std::size_t s = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
                    target[position[s] / 64] |= std::uint64_t{1} << (position[s] % 64);
                }
            }
        });
        for (std::size_t code = 0; code < 3; ++code) {
            const std::uint64_t* const target = planes + code * words_;
            std::uint64_t counts[2] = {0, 0};
            for (std::size_t w = 0; w < words_; ++w) {
                // Whole words can be counted because the unused bits at the end of each half are
                // zero.
                counts[w < caseWords_ ? 0 : 1] += popcountOf(target[w]);
            }
            Margins& margins = margins_[slot_[m]];
            for (std::size_t v = 0; v < 2; ++v) {
                if (code < 2) {
                    margins.code[code][v] = counts[v];
                } else {
                    margins.missing[v] = counts[v];
                }
            }
        }
        const Margins& margins = margins_[slot_[m]];
        // Lets `countPair` pass over the missing masks when neither marker of a pair has a missing
        // genotype.
        missing_[m] = margins.missing[0] + margins.missing[1] > 0;
    }
}

// Writes the affected count of a cell to cells[2 * cell] and the unaffected count to the entry
// after it, with the subjects found in the cells in known[0] and known[1]. `counted` is filled in
// two steps, inner cells and then missing-mask kinds, and both must be complete before
// `completeCells` derives the remaining cells from the margins.
void BinaryObservedPairs::countPair(std::uint64_t i, std::uint64_t j, std::uint64_t* cells,
                                    std::uint64_t* known) const {
    const std::size_t rows = dimension_[i];
    const std::size_t cols = dimension_[j];
    std::uint64_t counted[kMaxCounted * 2];
    const std::uint64_t* const first[2] = {bits(i, 0), bits(i, 1)};
    const std::uint64_t* const second[2] = {bits(j, 0), bits(j, 1)};
    // Turns the run-time dimensions into compile-time constants, so that each shape gets counting
    // loops of fixed length.
    withShape(rows, cols, [&](auto r, auto c) {
        constexpr std::size_t R = decltype(r)::value;
        constexpr std::size_t C = decltype(c)::value;
        switch (set_) {
            case InstructionSet::Portable:
                countInnerPortable<R, C>(first, second, caseWords_, words_, counted);
                break;
            case InstructionSet::Avx2:
            // The AVX-512 choice shares the AVX2 count; the set still matters later, when `pairs`
            // hands it to the one-cell kernel.
            case InstructionSet::Avx512:
                countInnerAvx2<R, C>(first, second, caseWords_, words_, counted);
                break;
        }
        // The missing-mask kinds start from zero; the inner ones are written whole.
        constexpr CountLayout at = layoutOf(R, C);
        for (std::size_t k = at.rowMissing * 2; k < at.rows * 2; ++k) counted[k] = 0;
        // When only one marker has missing genotypes, the other's mask is all zero and adds
        // nothing.
        if (missing_[i] || missing_[j]) {
            const std::uint64_t* const firstMissing = bits(i, 2);
            const std::uint64_t* const secondMissing = bits(j, 2);
            for (std::size_t w = 0; w < words_; ++w) {
                const std::uint64_t a = firstMissing[w];
                const std::uint64_t b = secondMissing[w];
                if ((a | b) == 0) continue;
                std::uint64_t* const half = counted + (w < caseWords_ ? 0 : 1);
                for (std::size_t k = 0; k + 1 < R; ++k) {
                    // These subjects are in the first marker's margin but in no cell of the pair.
                    // If 40 affected subjects have code k and 3 of them are missing at the second
                    // marker, the row's cells sum to 37; inner counts of 10 and 15 then leave 12
                    // for the last column.
                    half[(at.rowMissing + k) * 2] += popcountOf(first[k][w] & b);
                }
                for (std::size_t k = 0; k + 1 < C; ++k) {
                    half[(at.colMissing + k) * 2] += popcountOf(second[k][w] & a);
                }
                // Subjects missing at both markers are in both missing margins, so their number
                // keeps them from being taken off twice: 5 and 4 missing with 2 in common leave
                // out 7 subjects.
                half[at.bothMissing * 2] += popcountOf(a & b);
            }
        }
        completeCells<R, C, 2>(counted, margins_[slot_[i]], margins_[slot_[j]], status_, 2, cells,
                               known);
    });
}

BinaryCellCounts BinaryObservedPairs::pairCells(std::uint64_t i, std::uint64_t j) const {
    const std::size_t rows = dimension_[i];
    const std::size_t cols = dimension_[j];
    std::uint64_t cells[kSmallCells * 2];
    std::uint64_t known[2];
    countPair(i, j, cells, known);
    BinaryCellCounts counts(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols),
                            callTotal(0, known), callTotal(1, known));
    for (std::size_t cell = 0; cell < rows * cols; ++cell) {
        counts.affected_subjects[cell] = cells[cell * 2];
        counts.unaffected_subjects[cell] = cells[cell * 2 + 1];
    }
    return counts;
}

// The one-pair route, which `pairs` also takes for the variants and the pairs its grouped kernel
// does not serve.
double BinaryObservedPairs::pair(std::uint64_t i, std::uint64_t j) const {
    return BinaryTestStat::computeBinary2DTestStatFromCells(pairCells(i, j), false);
}

double BinaryObservedPairs::adjustedPair(std::uint64_t i, std::uint64_t j, bool adjustFirst,
                                         bool adjustSecond) const {
    return BinaryTestStat::computeBinary2DAdjustFromCells(pairCells(i, j), adjustFirst,
                                                          adjustSecond);
}

}  // namespace zovek

namespace zovek {

// Writes out[k] for js[k] in the caller's order. Under the one-cell approach, successive pairs of
// equal shape are gathered and evaluated together; other settings go pair by pair.
void BinaryObservedPairs::pairs(std::uint64_t i, const std::uint64_t* js, std::size_t count,
                                double* out) const {
    if (settings.mainModeOption != MainModeOption::HloMode ||
        settings.generationOption != GenerationOption::OneCellApproach) {
        for (std::size_t k = 0; k < count; ++k) out[k] = pair(i, js[k]);
        return;
    }
    const std::uint16_t minGroupSize = settings.minGroupSizeParam;
    const double criticalValue = chiSquare1DfCriticalValue(settings.pvalParam);
    BinaryPairGroup group;
    std::size_t groupFirst = 0;  // position in `js` of the group's first pair
    const auto evaluate = [&] {
        // Must run while `pairs` and `cellCount` still describe the group: the lanes beyond may
        // hold counts of an earlier, fuller group or were never set, and the kernel needs zeros
        // there.
        group.clearUnused();
        double values[BinaryPairGroup::kPairs];
        observedOneCellStatistics(set_, group, minGroupSize, criticalValue, settings.analysisOption,
                                  values);
        for (std::size_t k = 0; k < group.pairs; ++k) {
            // The kernel computes all lanes, but the value of an inexact pair is discarded and the
            // pair is counted again for the scalar statistic.
            out[groupFirst + k] = group.exact(k) ? values[k] : pair(i, js[groupFirst + k]);
        }
    };
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t cellCount = std::size_t{dimension_[i]} * dimension_[js[k]];
        // Row count is fixed by `i`, so equal cell counts mean equal shapes. Ten pairs of one
        // shape are evaluated as 8 and 2, while second markers of 3, 3, 2 and 3 codes make groups
        // of 2, 1 and 1, so an order of `js` that keeps equal dimensions together fills the lanes
        // better.
        if (group.pairs == BinaryPairGroup::kPairs ||
            (group.pairs > 0 && group.cellCount != cellCount)) {
            evaluate();
            group.pairs = 0;
        }
        if (group.pairs == 0) {
            group.cellCount = cellCount;
            // A group holds consecutive entries of `js`, so this one position is enough to place
            // all its results in `out`.
            groupFirst = k;
        }
        std::uint64_t cells[kSmallCells * 2];
        std::uint64_t known[2];
        countPair(i, js[k], cells, known);
        const std::size_t lane = group.pairs++;
        for (std::size_t c = 0; c < cellCount; ++c) {
            // From pairs of counts per cell to one row of lanes per cell: cell 2 of the pair in
            // lane 3 goes to entry 2 × 8 + 3 = 19.
            group.affected[c * BinaryPairGroup::kPairs + lane] = cells[2 * c];
            group.unaffected[c * BinaryPairGroup::kPairs + lane] = cells[2 * c + 1];
        }
        group.affected_amount[lane] = callTotal(0, known);
        group.unaffected_amount[lane] = callTotal(1, known);
        group.knownAffected[lane] = known[0];
        group.knownUnaffected[lane] = known[1];
    }
    // The loop evaluates a group only when the next pair does not fit, so the last group is still
    // pending here. With `count` zero there is none, and `out` is not touched.
    if (group.pairs > 0) evaluate();
}

}  // namespace zovek
