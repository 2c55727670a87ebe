// AND + popcount of word masks against the lanes of a trait block: a scalar loop with a
// bit-parallel popcount for any x86-64, a nibble-table version for AVX2 and a version with the
// AVX-512 popcount instruction.
#include "stats/engine/binary/BinaryKernelPopcount.hpp"

#include <immintrin.h>

#include <algorithm>

#include <type_traits>

namespace zovek {
namespace {

// Adds up, for the lanes of a trait block, the bits that the lane's words share with word masks,
// or the lane's bits of single listed subjects. LaneMaskCounter buffers words with one mask per
// kind; its flush turns the number of kinds into a template argument and then picks the kernel of
// the instruction set. LaneSubjectAdder passes each kind's list of subjects to such a kernel in
// the same way. Result rows lie kStride apart whatever the block's lane stride, and only lanes up
// to that stride are written. Buffered entries are counted at a flush, so the counts are complete
// only after the last one.
constexpr std::size_t kStride = BinaryTraitBlock::kMaxLanes;
constexpr std::size_t kGroup = BinaryTraitBlock::kLaneGroup;

// Calls `body` with the number of mask kinds as a compile-time constant.
template <class Body>
void withKinds(std::size_t kinds, Body&& body) {
    // A compile-time K lets the kernels size their accumulator arrays by it and the compiler
    // unroll the loops over kinds. Outside 1 to 6 body is not called at all, so a further kind
    // needs a case of its own here.
    switch (kinds) {
        case 1:
            return body(std::integral_constant<std::size_t, 1>{});
        case 2:
            return body(std::integral_constant<std::size_t, 2>{});
        case 3:
            return body(std::integral_constant<std::size_t, 3>{});
        case 4:
            return body(std::integral_constant<std::size_t, 4>{});
        case 5:
            return body(std::integral_constant<std::size_t, 5>{});
        case 6:
            return body(std::integral_constant<std::size_t, 6>{});
        default:
            return;
    }
}

// ---- scalar: the lanes with a bit-parallel popcount for any x86-64; the masks alone also with
// the popcount instruction, for the AVX2 and AVX-512 versions.

struct PortablePopcount {
    // Sums bits into pairs, pairs into nibbles and nibbles into bytes; the multiplication then
    // gathers the eight byte sums in the top byte, which the shift brings down. The largest sum,
    // 64, fits a byte. For x = 0xff the steps give 0xaa, 0x44 and 0x08, and the result is 8.
    static std::uint64_t of(std::uint64_t x) {
        x -= (x >> 1) & 0x5555555555555555u;
        x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        return (x * 0x0101010101010101u) >> 56;
    }
};

// The function carries the AVX2 target, so it may be used only from code compiled for those
// features, as maskCountsPopcnt is.
struct InstructionPopcount {
    __attribute__((target(ZOVEK_AVX2_FEATURES))) static std::uint64_t of(std::uint64_t x) {
        return static_cast<std::uint64_t>(__builtin_popcountll(x));
    }
};

// Takes one lane group at a time through all entries, keeps its sums in acc and writes each row
// once at the end. Entry e stands for trait word words[e], and its K masks lie together from
// masks[e * K]. The lane stride has to be a multiple of kGroup, because the inner loops take whole
// groups.
template <class Popcount, std::size_t K>
inline __attribute__((always_inline)) void laneCountsScalar(const BinaryTraitBlock& block,
                                                            const std::uint32_t* words,
                                                            const std::uint64_t* masks,
                                                            std::size_t entries, bool addToRows,
                                                            std::uint64_t* laneCounts) {
    for (std::size_t g = 0; g < block.laneStride(); g += kGroup) {
        std::uint64_t acc[K][kGroup] = {};
        for (std::size_t e = 0; e < entries; ++e) {
            const std::uint64_t* trait = block.laneWords(words[e]) + g;
            for (std::size_t k = 0; k < K; ++k) {
                const std::uint64_t mask = masks[e * K + k];
                for (std::size_t l = 0; l < kGroup; ++l) acc[k][l] += Popcount::of(trait[l] & mask);
            }
        }
        for (std::size_t k = 0; k < K; ++k) {
            for (std::size_t l = 0; l < kGroup; ++l) {
                std::uint64_t& out = laneCounts[k * kStride + g + l];
                // When rows are overwritten, the old value does not enter the sum, so the caller
                // need not clear them first.
                out = (addToRows ? out : 0) + acc[k][l];
            }
        }
    }
}

// Counts the bits of the masks alone, without the trait, so the result is one number per kind and
// not one per lane. The sums are added to maskCounts in either row mode, so the caller has to set
// the starting values.
template <class Popcount>
inline __attribute__((always_inline)) void maskCountsScalar(const std::uint64_t* masks,
                                                            std::size_t entries, std::size_t kinds,
                                                            std::uint64_t* maskCounts) {
    std::uint64_t counts[kMaxMaskKinds] = {};
    for (std::size_t e = 0; e < entries; ++e) {
        for (std::size_t k = 0; k < kinds; ++k) counts[k] += Popcount::of(masks[e * kinds + k]);
    }
    for (std::size_t k = 0; k < kinds; ++k) maskCounts[k] += counts[k];
}

template <std::size_t K>
void laneCountsPortable(const BinaryTraitBlock& block, const std::uint32_t* words,
                        const std::uint64_t* masks, std::size_t entries, bool addToRows,
                        std::uint64_t* laneCounts) {
    laneCountsScalar<PortablePopcount, K>(block, words, masks, entries, addToRows, laneCounts);
}

void maskCountsPortable(const std::uint64_t* masks, std::size_t entries, std::size_t kinds,
                        std::uint64_t* maskCounts) {
    maskCountsScalar<PortablePopcount>(masks, entries, kinds, maskCounts);
}

// Serves both vector versions. The shared body is forced inline so that it is compiled with this
// function's target and can use the popcount instruction.
__attribute__((target(ZOVEK_AVX2_FEATURES))) void maskCountsPopcnt(const std::uint64_t* masks,
                                                                   std::size_t entries,
                                                                   std::size_t kinds,
                                                                   std::uint64_t* maskCounts) {
    maskCountsScalar<InstructionPopcount>(masks, entries, kinds, maskCounts);
}

// ---- AVX2: popcount of every byte by two lookups of its nibbles, byte sums widened to 64-bit
// lane sums every 31 words (31 × 8 < 256); two registers of lanes per pass, so that each mask is
// broadcast once for both.

template <std::size_t K>
__attribute__((target(ZOVEK_AVX2_FEATURES))) void laneCountsAvx2(const BinaryTraitBlock& block,
                                                                 const std::uint32_t* words,
                                                                 const std::uint64_t* masks,
                                                                 std::size_t entries,
                                                                 bool addToRows,
                                                                 std::uint64_t* laneCounts) {
    // The byte shuffle looks up within each 128-bit half separately, so the table stands once in
    // each half.
    const __m256i nibbleCounts = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                  1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    const __m256i zero = _mm256_setzero_si256();
    // One more word could take a byte to 32 × 8 = 256, which wraps to 0.
    constexpr std::size_t kBytesRun = 31;
    constexpr std::size_t V = 2;
    static_assert(kGroup % (4 * V) == 0, "a pass covers whole lane groups");
    const auto byteCounts = [&](__m256i v) __attribute__((target(ZOVEK_AVX2_FEATURES))) {
        // AVX2 has no shift of single bytes, so a 16-bit shift moves the high nibbles down; it
        // also drags in bits of the neighbouring byte, which the mask then removes. For the byte
        // 0xb3 the lookups of 0x3 and 0xb give 2 + 3 = 5.
        return _mm256_add_epi8(
            _mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(v, lowNibbles)),
            _mm256_shuffle_epi8(nibbleCounts,
                                _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibbles)));
    };
    for (std::size_t g = 0; g < block.laneStride(); g += 4 * V) {
        __m256i total[K][V];
        for (std::size_t k = 0; k < K; ++k) {
            for (std::size_t v = 0; v < V; ++v) total[k][v] = zero;
        }
        for (std::size_t begin = 0; begin < entries; begin += kBytesRun) {
            // The last run takes what is left: 70 entries go as 31, 31 and 8.
            const std::size_t end = begin + kBytesRun < entries ? begin + kBytesRun : entries;
            __m256i bytes[K][V];
            for (std::size_t k = 0; k < K; ++k) {
                for (std::size_t v = 0; v < V; ++v) bytes[k][v] = zero;
            }
            for (std::size_t e = begin; e < end; ++e) {
                const std::uint64_t* lanes = block.laneWords(words[e]) + g;
                __m256i trait[V];
                for (std::size_t v = 0; v < V; ++v) {
                    trait[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 4 * v));
                }
                for (std::size_t k = 0; k < K; ++k) {
                    const __m256i mask =
                        _mm256_set1_epi64x(static_cast<long long>(masks[e * K + k]));
                    for (std::size_t v = 0; v < V; ++v) {
                        bytes[k][v] = _mm256_add_epi8(bytes[k][v],
                                                      byteCounts(_mm256_and_si256(trait[v], mask)));
                    }
                }
            }
            for (std::size_t k = 0; k < K; ++k) {
                for (std::size_t v = 0; v < V; ++v) {
                    // The absolute differences from zero, summed over the eight bytes of each
                    // 64-bit lane, are that lane's count for the run.
                    total[k][v] = _mm256_add_epi64(total[k][v], _mm256_sad_epu8(bytes[k][v], zero));
                }
            }
        }
        for (std::size_t k = 0; k < K; ++k) {
            for (std::size_t v = 0; v < V; ++v) {
                __m256i* out = reinterpret_cast<__m256i*>(laneCounts + k * kStride + g + 4 * v);
                _mm256_storeu_si256(out, addToRows
                                             ? _mm256_add_epi64(_mm256_loadu_si256(out), total[k][v])
                                             : total[k][v]);
            }
        }
    }
}

// ---- AVX-512 with the 64-bit popcount instruction: eight lanes per register, up to four
// registers of lanes per pass so that each mask is broadcast once for all of them.

template <std::size_t K, std::size_t Groups>
__attribute__((target(ZOVEK_AVX512_FEATURES))) inline void laneGroupsAvx512(
    const BinaryTraitBlock& block, const std::uint32_t* words, const std::uint64_t* masks,
    std::size_t entries, std::size_t firstLane, bool addToRows, std::uint64_t* laneCounts) {
    // The sums are 64 bits wide from the start, so there is no widening step and no limit on the
    // entries per run as in the AVX2 version.
    __m512i acc[K][Groups];
    for (std::size_t k = 0; k < K; ++k) {
        for (std::size_t g = 0; g < Groups; ++g) acc[k][g] = _mm512_setzero_si512();
    }
    for (std::size_t e = 0; e < entries; ++e) {
        const std::uint64_t* lanes = block.laneWords(words[e]) + firstLane;
        __m512i trait[Groups];
        for (std::size_t g = 0; g < Groups; ++g) trait[g] = _mm512_loadu_si512(lanes + g * kGroup);
        for (std::size_t k = 0; k < K; ++k) {
            const __m512i mask = _mm512_set1_epi64(static_cast<long long>(masks[e * K + k]));
            for (std::size_t g = 0; g < Groups; ++g) {
                acc[k][g] = _mm512_add_epi64(acc[k][g],
                                             _mm512_popcnt_epi64(_mm512_and_si512(trait[g], mask)));
            }
        }
    }
    for (std::size_t k = 0; k < K; ++k) {
        for (std::size_t g = 0; g < Groups; ++g) {
            std::uint64_t* out = laneCounts + k * kStride + firstLane + g * kGroup;
            _mm512_storeu_si512(
                out, addToRows ? _mm512_add_epi64(_mm512_loadu_si512(out), acc[k][g]) : acc[k][g]);
        }
    }
}

template <std::size_t K>
__attribute__((target(ZOVEK_AVX512_FEATURES))) void laneCountsAvx512(const BinaryTraitBlock& block,
                                                                     const std::uint32_t* words,
                                                                     const std::uint64_t* masks,
                                                                     std::size_t entries,
                                                                     bool addToRows,
                                                                     std::uint64_t* laneCounts) {
    // With a lane group of eight, a pass covers 32 lanes. A lane stride of 40 takes one such pass
    // for lanes 0 to 31 and a single group for lanes 32 to 39; each of the two walks all entries.
    constexpr std::size_t kPass = 4 * kGroup;
    std::size_t lane = 0;
    for (; lane + kPass <= block.laneStride(); lane += kPass) {
        laneGroupsAvx512<K, 4>(block, words, masks, entries, lane, addToRows, laneCounts);
    }
    for (; lane < block.laneStride(); lane += kGroup) {
        laneGroupsAvx512<K, 1>(block, words, masks, entries, lane, addToRows, laneCounts);
    }
}

// ---- single subjects: the subject's bit of every lane shifted down and added, a register of
// lanes at a time.

void addSubjectsPortable(const BinaryTraitBlock& block, const std::uint32_t* subjects,
                         std::size_t entries, std::uint64_t* laneCounts) {
    // Subject s is bit s % 64 of trait word s / 64: subject 130 is bit 2 of word 2. The bits are
    // added to what laneCounts holds, so a subject listed twice counts twice.
    for (std::size_t e = 0; e < entries; ++e) {
        const std::uint64_t* lanes = block.laneWords(subjects[e] / 64);
        const unsigned shift = subjects[e] % 64;
        for (std::size_t l = 0; l < block.laneStride(); ++l)
            laneCounts[l] += (lanes[l] >> shift) & 1;
    }
}

// Two registers of lanes per pass (a lane group), so that each subject's word and shift serve
// both.
__attribute__((target(ZOVEK_AVX2_FEATURES))) void addSubjectsAvx2(const BinaryTraitBlock& block,
                                                                  const std::uint32_t* subjects,
                                                                  std::size_t entries,
                                                                  std::uint64_t* laneCounts) {
    const __m256i one = _mm256_set1_epi64x(1);
    for (std::size_t g = 0; g < block.laneStride(); g += 8) {
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (std::size_t e = 0; e < entries; ++e) {
            const __m256i* lanes =
                reinterpret_cast<const __m256i*>(block.laneWords(subjects[e] / 64) + g);
            // One shift count serves all lanes, since a subject has the same bit position in each
            // of them.
            const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(subjects[e] % 64));
            low = _mm256_add_epi64(
                low, _mm256_and_si256(_mm256_srl_epi64(_mm256_loadu_si256(lanes), shift), one));
            high = _mm256_add_epi64(
                high,
                _mm256_and_si256(_mm256_srl_epi64(_mm256_loadu_si256(lanes + 1), shift), one));
        }
        __m256i* out = reinterpret_cast<__m256i*>(laneCounts + g);
        _mm256_storeu_si256(out, _mm256_add_epi64(_mm256_loadu_si256(out), low));
        _mm256_storeu_si256(out + 1, _mm256_add_epi64(_mm256_loadu_si256(out + 1), high));
    }
}

__attribute__((target(ZOVEK_AVX512_FEATURES))) void addSubjectsAvx512(const BinaryTraitBlock& block,
                                                                      const std::uint32_t* subjects,
                                                                      std::size_t entries,
                                                                      std::uint64_t* laneCounts) {
    const __m512i one = _mm512_set1_epi64(1);
    for (std::size_t g = 0; g < block.laneStride(); g += kGroup) {
        __m512i sum = _mm512_setzero_si512();
        for (std::size_t e = 0; e < entries; ++e) {
            const __m512i lanes = _mm512_loadu_si512(block.laneWords(subjects[e] / 64) + g);
            const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(subjects[e] % 64));
            // The mask 0xff keeps all eight lanes, so this acts as a plain shift.
            sum = _mm512_add_epi64(
                sum, _mm512_and_si512(_mm512_maskz_srl_epi64(0xff, lanes, shift), one));
        }
        std::uint64_t* out = laneCounts + g;
        _mm512_storeu_si512(out, _mm512_add_epi64(_mm512_loadu_si512(out), sum));
    }
}

}  // namespace

// Adds the subjects gathered for one kind to that kind's row. The buffer is marked empty before
// any return, so the discarded kind drops its subjects uncounted and can be filled again.
void LaneSubjectAdder::flush(std::size_t kind) {
    const std::size_t entries = entries_[kind];
    entries_[kind] = 0;
    if (entries == 0 || kind == kDiscarded) return;
    std::uint64_t* counts = laneCounts_ + kind * kStride;
    switch (set_) {
        case InstructionSet::Portable:
            return addSubjectsPortable(block_, subjects_[kind], entries, counts);
        case InstructionSet::Avx2:
            return addSubjectsAvx2(block_, subjects_[kind], entries, counts);
        case InstructionSet::Avx512:
            return addSubjectsAvx512(block_, subjects_[kind], entries, counts);
    }
}

// The count pointers are written at each flush, so their arrays have to live until the last one. A
// null maskCounts turns the counting of the masks alone off. The choice in rows matters only until
// the first flush or finish, after which addToRows_ stays true.
LaneMaskCounter::LaneMaskCounter(InstructionSet set, const BinaryTraitBlock& block,
                                 std::size_t kinds, std::uint64_t* laneCounts,
                                 std::uint64_t* maskCounts, LaneCountRows rows)
    : set_(set),
      block_(block),
      kinds_(kinds),
      laneCounts_(laneCounts),
      maskCounts_(maskCounts),
      addToRows_(rows == LaneCountRows::AddedTo) {}

// Has to follow the last word added, as words still in the buffer are not yet in the counts.
void LaneMaskCounter::finish() {
    // Rows to overwrite that no word reached hold no subject.
    if (!addToRows_ && entries_ == 0) {
        // No flush has counted anything before this point either, since flush sets addToRows_.
        // Only lanes up to the lane stride are cleared; the rest of each row keeps its contents.
        for (std::size_t k = 0; k < kinds_; ++k) {
            std::fill(laneCounts_ + k * kStride, laneCounts_ + k * kStride + block_.laneStride(),
                      0);
        }
        addToRows_ = true;
    }
    flush();
}

// The first flush of an overwriting counter replaces the rows and later ones add to them: batches
// that give a lane 40 and then 25 leave 65. An empty buffer returns before addToRows_ changes, so
// an overwrite still due is not lost.
void LaneMaskCounter::flush() {
    if (entries_ == 0) return;
    // The members are reset at once and both counts below work from these copies; words_ and
    // masks_ keep their contents until new words are added.
    const std::size_t entries = entries_;
    const bool addToRows = addToRows_;
    entries_ = 0;
    addToRows_ = true;
    withKinds(kinds_, [&](auto kinds) {
        constexpr std::size_t K = decltype(kinds)::value;
        switch (set_) {
            case InstructionSet::Portable:
                return laneCountsPortable<K>(block_, words_, masks_, entries, addToRows,
                                             laneCounts_);
            case InstructionSet::Avx2:
                return laneCountsAvx2<K>(block_, words_, masks_, entries, addToRows, laneCounts_);
            case InstructionSet::Avx512:
                return laneCountsAvx512<K>(block_, words_, masks_, entries, addToRows,
                                           laneCounts_);
        }
    });
    // The returns inside the lambda leave only the lambda, so control arrives here after the lane
    // counts, and the same buffered masks are read a second time.
    if (maskCounts_ == nullptr) return;
    switch (set_) {
        case InstructionSet::Portable:
            return maskCountsPortable(masks_, entries, kinds_, maskCounts_);
        case InstructionSet::Avx2:
        case InstructionSet::Avx512:
            return maskCountsPopcnt(masks_, entries, kinds_, maskCounts_);
    }
}

}  // namespace zovek
