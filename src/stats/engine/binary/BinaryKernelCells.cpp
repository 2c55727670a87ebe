// Lane cell counts of a marker or pair: the inner cells and the missing masks counted by AND +
// popcount against every lane, the other cells completed from the lane margins.
#include "stats/engine/binary/BinaryKernelCells.hpp"

#include <algorithm>

#include "stats/engine/binary/BinaryCellCompletion.hpp"

namespace zovek {
namespace {

constexpr std::size_t kStride = BinaryLaneCells::kStride;
constexpr std::size_t kMaxCounted = 9;  // 2 × 2 inner cells and 5 missing-mask kinds

// Lane counts ([kind * kStride + lane]) and subject counts of the kinds of a layout, with room
// for the two kinds of the last codes that counting from the lists may add.
struct CountedMasks {
    std::uint64_t lanes[(kMaxCounted + 2) * kStride];
    std::uint64_t subjects[kMaxCounted];
};

const CountedMasks kNothingCounted = {};
const MarkerLaneMargins kNoMargins = {};

// Code 0, code 1 and missing subjects of a marker, as margins of the single value v = 0.
MarkerLaneMargins subjectMargins(const PackedGenotypes& genotypes, std::uint64_t marker) {
    MarkerLaneMargins margins;
    margins.code[0][0] = genotypes.codeCount(marker, 0);
    margins.code[1][0] = genotypes.codeCount(marker, 1);
    margins.missing[0] = genotypes.missingCount(marker);
    return margins;
}

// The lanes' cells and the per-lane totals of the call: the input tables' totals less the
// subjects left out.
template <std::size_t R, std::size_t C>
void completeLanes(const BinaryTraitBlock& block, const CountedMasks& counted,
                   const MarkerLaneMargins& firstLanes, const MarkerLaneMargins& secondLanes,
                   std::uint64_t missingSubjects, std::uint64_t affected_amount,
                   std::uint64_t unaffected_amount, BinaryLaneCells& cells) {
    completeCells<R, C, kStride>(counted.lanes, firstLanes, secondLanes, block.affectedCounts(),
                                 cells.laneStride, cells.affected, cells.knownAffected);
    for (std::size_t lane = 0; lane < cells.laneStride; ++lane) {
        const std::uint64_t missingAffected =
            block.affectedCounts()[lane] - cells.knownAffected[lane];
        cells.affected_amount[lane] = affected_amount - missingAffected;
        cells.unaffected_amount[lane] = unaffected_amount - (missingSubjects - missingAffected);
    }
}

// The same compiled for AVX2 throughout (integer arithmetic: the same counts), for the AVX2 and
// AVX-512 versions of the counting.
template <std::size_t R, std::size_t C>
__attribute__((target(ZOVEK_AVX2_FEATURES), flatten)) void completeLanesAvx2(
    const BinaryTraitBlock& block, const CountedMasks& counted, const MarkerLaneMargins& firstLanes,
    const MarkerLaneMargins& secondLanes, std::uint64_t missingSubjects,
    std::uint64_t affected_amount, std::uint64_t unaffected_amount, BinaryLaneCells& cells) {
    completeLanes<R, C>(block, counted, firstLanes, secondLanes, missingSubjects, affected_amount,
                        unaffected_amount, cells);
}

// Completes the lanes and the subjects of the cells (rows by the first marker's codes) from the
// counted masks and the margins, then the per-lane totals of the call.
void completeLaneCells(InstructionSet set, const BinaryTraitBlock& block,
                       const CountedMasks& counted, const MarkerLaneMargins& firstLanes,
                       const MarkerLaneMargins& secondLanes, const MarkerLaneMargins& firstSubjects,
                       const MarkerLaneMargins& secondSubjects, std::uint64_t affected_amount,
                       std::uint64_t unaffected_amount, BinaryLaneCells& cells) {
    cells.lanes = block.lanes();
    cells.laneStride = block.laneStride();
    const std::uint64_t allSubjects = block.subjects();
    withShape(cells.rows, cells.cols, [&](auto rows, auto cols) {
        constexpr std::size_t R = decltype(rows)::value;
        constexpr std::size_t C = decltype(cols)::value;
        std::uint64_t knownSubjects = 0;
        completeCells<R, C, 1>(counted.subjects, firstSubjects, secondSubjects, &allSubjects, 1,
                               cells.subjects, &knownSubjects);
        const std::uint64_t missingSubjects = allSubjects - knownSubjects;
        if (set == InstructionSet::Portable) {
            completeLanes<R, C>(block, counted, firstLanes, secondLanes, missingSubjects,
                                affected_amount, unaffected_amount, cells);
        } else {
            completeLanesAvx2<R, C>(block, counted, firstLanes, secondLanes, missingSubjects,
                                    affected_amount, unaffected_amount, cells);
        }
    });
}

// Whether more than `limit` bits of `bits` are set.
bool moreBitsThan(std::uint64_t bits, std::size_t limit) {
    for (; limit > 0 && bits != 0; --limit) bits &= bits - 1;
    return bits != 0;
}

// Bit `subject` of a subject mask.
std::size_t bitAt(const std::uint64_t* bits, std::uint32_t subject) {
    return static_cast<std::size_t>((bits[subject / 64] >> (subject % 64)) & 1);
}

// The code of `marker` at `subject` when it is one of the first `inner` codes, else `inner`
// (the last code, or a missing genotype); without a branch, as the codes follow no pattern.
std::size_t innerCodeAt(const PackedGenotypes& genotypes, std::uint64_t marker, std::size_t inner,
                        std::uint32_t subject) {
    std::size_t code = inner;
    for (std::size_t r = 0; r < inner; ++r) {
        code -=
            (inner - r) * bitAt(genotypes.codeBits(marker, static_cast<std::uint16_t>(r)), subject);
    }
    return code;
}

// The subjects missing at one marker of a pair that are known at the other, as kinds by the
// other marker's codes (its first `inner` codes, from `firstKind` on). The code most frequent at
// the other marker is not counted but completed from the lane margins of the missing subjects;
// when that is not the last code, the last one is counted in a kind of its own (`lastKind`).
struct MissingSide {
    const std::uint32_t* begin;
    const std::uint32_t* end;
    std::uint64_t other;
    std::size_t inner;
    std::size_t firstKind;
    std::size_t completed;  ///< the code completed from the margins
    std::size_t kindOfCode[PackedGenotypes::kMaxCodes];

    MissingSide(const PackedGenotypes& genotypes, const MissingSubjectLists& lists,
                std::uint64_t missing, std::uint64_t other, std::size_t inner,
                std::size_t firstKind, std::size_t lastKind)
        : begin(lists.begin(missing)),
          end(lists.end(missing)),
          other(other),
          inner(inner),
          firstKind(firstKind),
          completed(inner) {
        std::uint64_t last = genotypes.subjects() - genotypes.missingCount(other);
        for (std::size_t c = 0; c < inner; ++c) {
            last -= genotypes.codeCount(other, static_cast<std::uint16_t>(c));
        }
        std::uint64_t most = last;
        for (std::size_t c = 0; c < inner; ++c) {
            const std::uint64_t count = genotypes.codeCount(other, static_cast<std::uint16_t>(c));
            if (count > most) {
                most = count;
                completed = c;
            }
        }
        for (std::size_t c = 0; c < inner; ++c) kindOfCode[c] = firstKind + c;
        kindOfCode[inner] = lastKind;
        kindOfCode[completed] = LaneSubjectAdder::kDiscarded;
    }
};

// Adds the subjects of a side by the other marker's codes; those missing at both go to
// `bothKind` (the discarded kind when the other side adds them).
void addSide(const PackedGenotypes& genotypes, const MissingSide& side, std::size_t bothKind,
             LaneSubjectAdder& adder, std::uint64_t* subjects) {
    const std::uint64_t* const otherMissing = genotypes.missingBits(side.other);
    for (const std::uint32_t* s = side.begin; s != side.end; ++s) {
        const std::size_t code = innerCodeAt(genotypes, side.other, side.inner, *s);
        const std::size_t kind = bitAt(otherMissing, *s) != 0 ? bothKind : side.kindOfCode[code];
        adder.add(kind, *s);
        ++subjects[kind];
    }
}

// The completed code of a side: the lane counts of the subjects missing at its marker less
// those of every other kind of them.
void completeSide(const MissingSide& side, const std::uint64_t* missingLanes,
                  std::uint64_t missingSubjects, std::size_t bothKind, std::size_t lastKind,
                  std::size_t laneStride, std::uint64_t* lanes, std::uint64_t* subjects) {
    if (side.completed == side.inner || side.begin == side.end) return;
    std::size_t others[PackedGenotypes::kMaxCodes + 1];
    std::size_t count = 0;
    for (std::size_t c = 0; c < side.inner; ++c) {
        if (c != side.completed) others[count++] = side.firstKind + c;
    }
    others[count++] = lastKind;
    if (bothKind != LaneSubjectAdder::kDiscarded) others[count++] = bothKind;
    const std::size_t target = side.firstKind + side.completed;
    std::uint64_t* const out = lanes + target * kStride;
    for (std::size_t lane = 0; lane < laneStride; ++lane) out[lane] = missingLanes[lane];
    subjects[target] = missingSubjects;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t* const from = lanes + others[k] * kStride;
        for (std::size_t lane = 0; lane < laneStride; ++lane) out[lane] -= from[lane];
        subjects[target] -= subjects[others[k]];
    }
}

// The missing-mask kinds of a pair (in the order of the layout: missing at `j` by the codes of
// `i`, missing at `i` by the codes of `j`, missing at both) from the markers' lists of missing
// subjects and their lane margins; `lanes` (zero) and `subjects` are the layout's from its
// first missing-mask kind on, `spare` the first of two more kinds after the layout's, for the last
// codes.
void countListedMissing(InstructionSet set, const BinaryTraitBlock& block,
                        const PackedGenotypes& genotypes, std::uint64_t i, std::uint64_t j,
                        const MissingSubjectLists& lists, const MarkerLaneMargins& firstLanes,
                        const MarkerLaneMargins& secondLanes, std::size_t innerRows,
                        std::size_t innerCols, std::size_t kinds, std::size_t spare,
                        std::uint64_t* lanes, std::uint64_t* subjects) {
    const bool missingFirst = lists.begin(i) != lists.end(i);
    const bool missingSecond = lists.begin(j) != lists.end(j);
    const std::size_t colKind = missingSecond ? innerRows : 0;
    const std::size_t bothKind =
        missingFirst && missingSecond ? kinds - 1 : LaneSubjectAdder::kDiscarded;
    const MissingSide rows(genotypes, lists, j, i, innerRows, 0, spare);
    const MissingSide cols(genotypes, lists, i, j, innerCols, colKind, spare + 1);
    std::fill(lanes + spare * kStride, lanes + (spare + 2) * kStride, 0);
    std::uint64_t counts[LaneSubjectAdder::kDiscarded + 1] = {};
    LaneSubjectAdder adder(set, block, lanes);
    addSide(genotypes, rows, bothKind, adder, counts);
    addSide(genotypes, cols, LaneSubjectAdder::kDiscarded, adder, counts);
    adder.finish();
    completeSide(rows, secondLanes.missing, genotypes.missingCount(j), bothKind, spare,
                 block.laneStride(), lanes, counts);
    completeSide(cols, firstLanes.missing, genotypes.missingCount(i), bothKind, spare + 1,
                 block.laneStride(), lanes, counts);
    std::copy(counts, counts + kinds, subjects);
}

}  // namespace

MissingSubjectLists::MissingSubjectLists(const PackedGenotypes& genotypes)
    : begin_(genotypes.markers() + 1, 0), listed_(genotypes.markers(), false) {
    for (std::uint64_t i = 0; i < genotypes.markers(); ++i) {
        begin_[i] = subjects_.size();
        if (!genotypes.covers(i) || genotypes.missingCount(i) > genotypes.words()) continue;
        listed_[i] = true;
        const std::uint64_t* const missing = genotypes.missingBits(i);
        for (std::size_t w = 0; w < genotypes.words(); ++w) {
            for (std::uint64_t bits = missing[w]; bits != 0; bits &= bits - 1) {
                subjects_.push_back(static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits)));
            }
        }
    }
    begin_[genotypes.markers()] = subjects_.size();
}

BinaryCellCounts BinaryLaneCells::laneCounts(std::size_t lane) const {
    BinaryCellCounts counts(rows, cols, affected_amount[lane], unaffected_amount[lane]);
    for (std::size_t cell = 0; cell < cellCount(); ++cell) {
        const std::uint64_t affectedHere = affected[cell * kStride + lane];
        counts.affected_subjects[cell] = affectedHere;
        counts.unaffected_subjects[cell] = subjects[cell] - affectedHere;
    }
    return counts;
}

void countMarkerLanes(const BinaryCountingSource& source, const BinaryTraitBlock& block,
                      std::uint64_t i, std::uint64_t affected_amount,
                      std::uint64_t unaffected_amount, BinaryLaneCells& cells) {
    // One marker is a single row under a first marker without codes or missing genotypes: its
    // cells are its margins, the last from the lane totals.
    cells.rows = 1;
    cells.cols = source.genotypes->dimension(i);
    completeLaneCells(source.set, block, kNothingCounted, kNoMargins,
                      *laneMargins(source, block, i, i).first, kNoMargins,
                      subjectMargins(*source.genotypes, i), affected_amount, unaffected_amount,
                      cells);
}

void countPairLanes(const BinaryCountingSource& source, const BinaryTraitBlock& block,
                    std::uint64_t i, std::uint64_t j, std::uint64_t affected_amount,
                    std::uint64_t unaffected_amount, BinaryLaneCells& cells,
                    const MissingSubjectLists* lists) {
    const PackedGenotypes& genotypes = *source.genotypes;
    cells.rows = genotypes.dimension(i);
    cells.cols = genotypes.dimension(j);
    const std::size_t innerRows = cells.rows - 1u;
    const std::size_t innerCols = cells.cols - 1u;
    const std::size_t words = genotypes.words();
    const CountLayout at = layoutOf(cells.rows, cells.cols);

    // The inner cells' rows are overwritten by their counter; the rows of the missing-mask
    // kinds are added to, or read as zeros where nothing is missing.
    CountedMasks counted;
    for (std::size_t kind = at.rowMissing; kind < at.rows; ++kind) {
        std::fill(counted.lanes + kind * kStride, counted.lanes + kind * kStride + block.laneStride(),
                  0);
    }
    std::fill(counted.subjects, counted.subjects + at.rows, 0);
    const std::uint64_t* const firstCodes[2] = {genotypes.codeBits(i, 0), genotypes.codeBits(i, 1)};
    const std::uint64_t* const secondCodes[2] = {genotypes.codeBits(j, 0),
                                                 genotypes.codeBits(j, 1)};
    if (at.rowMissing > 0) {
        LaneMaskCounter counter(source.set, block, at.rowMissing, counted.lanes, counted.subjects,
                                LaneCountRows::Overwritten);
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t* masks = counter.add(static_cast<std::uint32_t>(w));
            for (std::size_t r = 0; r < innerRows; ++r) {
                const std::uint64_t first = firstCodes[r][w];
                for (std::size_t c = 0; c < innerCols; ++c) *masks++ = first & secondCodes[c][w];
            }
        }
        counter.finish();
    }

    // The missing-mask kinds, in the order of the layout, over the words holding a missing
    // genotype at either marker: a word with few such subjects adds them one by one, any other
    // is counted whole.
    const bool missingFirst = genotypes.missingCount(i) > 0;
    const bool missingSecond = genotypes.missingCount(j) > 0;
    const std::size_t missingKinds = (missingSecond ? innerRows : 0) +
                                     (missingFirst ? innerCols : 0) +
                                     (missingFirst && missingSecond ? 1 : 0);
    if (missingKinds > 0 && lists != nullptr && lists->listed(i) && lists->listed(j)) {
        const std::size_t start = missingSecond ? at.rowMissing : at.colMissing;
        const auto margins = laneMargins(source, block, i, j);
        countListedMissing(source.set, block, genotypes, i, j, *lists, *margins.first,
                           *margins.second, innerRows, innerCols, missingKinds, at.rows - start,
                           counted.lanes + start * kStride, counted.subjects + start);
    } else if (missingKinds > 0) {
        const std::size_t start = missingSecond ? at.rowMissing : at.colMissing;
        LaneMaskCounter counter(source.set, block, missingKinds, counted.lanes + start * kStride,
                                counted.subjects + start);
        LaneSubjectAdder adder(source.set, block, counted.lanes + start * kStride);
        const std::uint64_t* const firstMissing = genotypes.missingBits(i);
        const std::uint64_t* const secondMissing = genotypes.missingBits(j);
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t first = firstMissing[w];
            const std::uint64_t second = secondMissing[w];
            if ((first | second) == 0) continue;
            std::uint64_t masks[kMaxMaskKinds];
            std::size_t kind = 0;
            for (std::size_t r = 0; r < innerRows && missingSecond; ++r) {
                masks[kind++] = firstCodes[r][w] & second;
            }
            for (std::size_t c = 0; c < innerCols && missingFirst; ++c) {
                masks[kind++] = secondCodes[c][w] & first;
            }
            if (missingFirst && missingSecond) masks[kind] = first & second;
            // The kinds are disjoint, so the subjects of the word are those of their union.
            if (moreBitsThan(first | second, 2 * missingKinds)) {
                std::copy(masks, masks + missingKinds, counter.add(static_cast<std::uint32_t>(w)));
                continue;
            }
            // Each subject of the union in turn, its kind read from the masks without a branch.
            std::uint64_t union_bits = 0;
            for (std::size_t k = 0; k < missingKinds; ++k) union_bits |= masks[k];
            for (std::uint64_t bits = union_bits; bits != 0; bits &= bits - 1) {
                const unsigned bit = static_cast<unsigned>(__builtin_ctzll(bits));
                std::size_t k = 0;
                for (std::size_t other = 1; other < missingKinds; ++other) {
                    k += other * ((masks[other] >> bit) & 1);
                }
                adder.add(k, static_cast<std::uint32_t>(w * 64 + bit));
                ++counted.subjects[start + k];
            }
        }
        counter.finish();
        adder.finish();
    }

    const auto margins = laneMargins(source, block, i, j);
    completeLaneCells(source.set, block, counted, *margins.first, *margins.second,
                      subjectMargins(genotypes, i), subjectMargins(genotypes, j), affected_amount,
                      unaffected_amount, cells);
}

OccupiedCells::OccupiedCells(const BinaryLaneCells& cells) {
    for (std::size_t c = 0; c < cells.cellCount(); ++c) {
        if (cells.subjects[c] == 0) continue;
        cell[count] = c;
        size[count++] = static_cast<double>(cells.subjects[c]);
    }
}

}  // namespace zovek
