// Benchmark-only reference kernel for the binary pair statistic under "HLO-MODE",
// "ONE-CELL-APPROACH" and "H-VS-L" (never used by the program): the rate that the counting
// scheme allows when written for this one case alone, to measure the engine against. Markers
// with three codes; a block of 64 lanes (the observed trait and 63 shuffles of it) held one lane
// per 64-bit element, 4 to an AVX2 vector; per pair the 4 inner cells of every lane are counted
// by AND + nibble-table popcount, 8 lanes (two vectors) at a time so that every mask of a word
// is broadcast once for both; the other 5 cells come exactly from the markers' lane margins; the
// subjects missing at either marker are taken out exactly, each added on its own to the lane
// counts of its kind (code 0 or 1 at one marker and missing at the other, missing at both); then
// the labelling and the final contrast run 4 lanes to a vector in the statistic's order of
// operations, without fused multiply-add. Its values are checked bit for bit against the engine's.
// Run by hand:  bench_binary_reference [markers] [subjects...]   (default 60; 2000 8000 32000)
#include <immintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "KernelBench.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "stats/BinaryChiSquare.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/engine/PackedGenotypes.hpp"
#include "stats/engine/binary/BinaryBlockKernel.hpp"
#include "stats/engine/binary/BinaryTraitBlock.hpp"

// The reference is written for AVX2 alone: every function of this file is compiled for it.
#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC target("avx2,popcnt")

namespace {

using zovek::BinaryTraitBlock;
using zovek::PackedGenotypes;

constexpr std::size_t kLanes = 64;
constexpr std::size_t kInner = 4;    // cells (0,0) (0,1) (1,0) (1,1)
constexpr std::size_t kMissing = 5;  // code 0 | code 1 at i, missing at j; the same at j; both
constexpr std::size_t kRun = 31;     // words whose byte counts fit a byte (31 × 8 < 256)

using Doubles = double __attribute__((vector_size(32)));
using Longs = std::int64_t __attribute__((vector_size(32)));

// Per-lane affected subjects of one marker with code 0, code 1 and a missing genotype.
struct LaneMargins {
    std::uint64_t code[2][kLanes];
    std::uint64_t missing[kLanes];
};

inline __m256i popcountBytes(__m256i v) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                                           2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0f);
    return _mm256_add_epi8(
        _mm256_shuffle_epi8(table, _mm256_and_si256(v, low)),
        _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
}

// counts[k * kLanes + lane] += popcount(trait word of the lane & masks[e * K + k]) over the
// entries e, whose words are words[e].
template <std::size_t K>
void countLanes(const BinaryTraitBlock& block, const std::uint32_t* words,
                const std::uint64_t* masks, std::size_t entries, std::uint64_t* counts) {
    constexpr std::size_t V = 2;
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t lane = 0; lane < kLanes; lane += 4 * V) {
        __m256i total[K][V];
        for (auto& kind : total) std::fill(kind, kind + V, zero);
        for (std::size_t begin = 0; begin < entries; begin += kRun) {
            const std::size_t end = std::min(entries, begin + kRun);
            __m256i bytes[K][V];
            for (auto& kind : bytes) std::fill(kind, kind + V, zero);
            for (std::size_t e = begin; e < end; ++e) {
                const std::uint64_t* bits = block.laneWords(words[e]) + lane;
                __m256i trait[V];
                for (std::size_t v = 0; v < V; ++v) {
                    trait[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits + 4 * v));
                }
                for (std::size_t k = 0; k < K; ++k) {
                    const __m256i mask =
                        _mm256_set1_epi64x(static_cast<long long>(masks[e * K + k]));
                    for (std::size_t v = 0; v < V; ++v) {
                        bytes[k][v] = _mm256_add_epi8(
                            bytes[k][v], popcountBytes(_mm256_and_si256(trait[v], mask)));
                    }
                }
            }
            for (std::size_t k = 0; k < K; ++k) {
                for (std::size_t v = 0; v < V; ++v) {
                    total[k][v] = _mm256_add_epi64(total[k][v], _mm256_sad_epu8(bytes[k][v], zero));
                }
            }
        }
        for (std::size_t k = 0; k < K; ++k) {
            for (std::size_t v = 0; v < V; ++v) {
                std::memcpy(counts + k * kLanes + lane + 4 * v, &total[k][v], sizeof(__m256i));
            }
        }
    }
}

// counts[lane] += the status of each listed subject in the lane.
void addSubjects(const BinaryTraitBlock& block, const std::uint32_t* subjects, std::size_t count,
                 std::uint64_t* counts) {
    const __m256i one = _mm256_set1_epi64x(1);
    for (std::size_t lane = 0; lane < kLanes; lane += 4) {
        __m256i sum = _mm256_setzero_si256();
        for (std::size_t e = 0; e < count; ++e) {
            const __m256i bits = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(block.laneWords(subjects[e] / 64) + lane));
            sum = _mm256_add_epi64(
                sum,
                _mm256_and_si256(
                    _mm256_srl_epi64(bits, _mm_cvtsi32_si128(static_cast<int>(subjects[e] % 64))),
                    one));
        }
        std::memcpy(counts + lane, &sum, sizeof sum);
    }
}

inline Longs lanesOf(const std::uint64_t* values) {
    Longs v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

// Counts below 2^52 as doubles.
inline Doubles toDoubles(Longs counts) {
    const Longs bits = counts | 0x4330000000000000;
    Doubles values;
    std::memcpy(&values, &bits, sizeof values);
    return values - 4503599627370496.0;
}

inline Doubles chiSquareOrZero(Doubles a, Doubles b, Doubles c, Doubles d) {
    const Doubles value = zovek::chiSquare2x2Formula(a, b, c, d);
    return value - value == 0.0 ? value : Doubles{};
}

class ReferenceKernel {
  public:
    ReferenceKernel(const zovek::InputTables& tables, const BinaryTraitBlock& block)
        : genotypes_(tables),
          margins_(tables.snp_matrix.size()),
          affectedAmount_(tables.affected_amount),
          unaffectedAmount_(tables.unaffected_amount),
          minGroupSize_(zovek::settings.minGroupSizeParam),
          criticalValue_(zovek::chiSquare1DfCriticalValue(zovek::settings.pvalParam)),
          words_(genotypes_.words()),
          masks_(genotypes_.words() * kMissing),
          wordList_(genotypes_.words()) {
        // The margins of every marker once per block, as a scan counts them once per marker.
        for (std::size_t m = 0; m < margins_.size(); ++m) {
            const std::uint64_t* planes[3] = {genotypes_.codeBits(m, 0), genotypes_.codeBits(m, 1),
                                              genotypes_.missingBits(m)};
            std::uint64_t counts[3 * kLanes] = {};
            for (std::size_t w = 0; w < words_; ++w) {
                wordList_[w] = static_cast<std::uint32_t>(w);
                for (std::size_t k = 0; k < 3; ++k) masks_[w * 3 + k] = planes[k][w];
            }
            countLanes<3>(block, wordList_.data(), masks_.data(), words_, counts);
            std::memcpy(&margins_[m], counts, sizeof counts);
        }
    }

    void pair(const BinaryTraitBlock& block, std::size_t i, std::size_t j, double* out) const {
        const std::uint64_t* a0 = genotypes_.codeBits(i, 0);
        const std::uint64_t* a1 = genotypes_.codeBits(i, 1);
        const std::uint64_t* b0 = genotypes_.codeBits(j, 0);
        const std::uint64_t* b1 = genotypes_.codeBits(j, 1);
        // Subjects of every counted kind, the same in every lane.
        std::uint64_t subjects[kInner + kMissing] = {};
        std::uint64_t counts[(kInner + kMissing) * kLanes] = {};
        for (std::size_t w = 0; w < words_; ++w) {
            std::uint64_t* m = masks_.data() + w * kInner;
            m[0] = a0[w] & b0[w];
            m[1] = a0[w] & b1[w];
            m[2] = a1[w] & b0[w];
            m[3] = a1[w] & b1[w];
            for (std::size_t k = 0; k < kInner; ++k) subjects[k] += __builtin_popcountll(m[k]);
        }
        countLanes<kInner>(block, wordList_.data(), masks_.data(), words_, counts);
        if (genotypes_.missingCount(i) + genotypes_.missingCount(j) > 0) {
            const std::uint64_t* mi = genotypes_.missingBits(i);
            const std::uint64_t* mj = genotypes_.missingBits(j);
            // Few subjects miss a genotype: each is listed under its kind, and its bit of every
            // lane is added on its own.
            std::size_t listed[kMissing] = {};
            for (std::size_t w = 0; w < words_; ++w) {
                if ((mi[w] | mj[w]) == 0) continue;
                const std::uint64_t m[kMissing] = {a0[w] & mj[w], a1[w] & mj[w], b0[w] & mi[w],
                                                   b1[w] & mi[w], mi[w] & mj[w]};
                for (std::size_t k = 0; k < kMissing; ++k) {
                    for (std::uint64_t bits = m[k]; bits != 0; bits &= bits - 1) {
                        missingSubjects_[k * block.subjects() + listed[k]++] =
                            static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits));
                    }
                }
            }
            for (std::size_t k = 0; k < kMissing; ++k) {
                subjects[kInner + k] = listed[k];
                addSubjects(block, missingSubjects_.data() + k * block.subjects(), listed[k],
                            counts + (kInner + k) * kLanes);
            }
        }
        const LaneMargins& first = margins_[i];
        const LaneMargins& second = margins_[j];

        // The 9 cells' subjects, row by row.
        std::uint64_t n[9];
        const std::uint64_t rowEnd0 = genotypes_.codeCount(i, 0) - subjects[4];
        const std::uint64_t rowEnd1 = genotypes_.codeCount(i, 1) - subjects[5];
        const std::uint64_t colEnd0 = genotypes_.codeCount(j, 0) - subjects[6];
        const std::uint64_t colEnd1 = genotypes_.codeCount(j, 1) - subjects[7];
        const std::uint64_t knownSubjects = block.subjects() - genotypes_.missingCount(i) -
                                            genotypes_.missingCount(j) + subjects[8];
        completeCells(subjects[0], subjects[1], subjects[2], subjects[3], rowEnd0, rowEnd1, colEnd0,
                      colEnd1, knownSubjects, n);
        Doubles size[9];
        for (std::size_t c = 0; c < 9; ++c) size[c] = Doubles{} + static_cast<double>(n[c]);
        const double missingSubjects = static_cast<double>(block.subjects() - knownSubjects);

        for (std::size_t lane = 0; lane < kLanes; lane += 4) {
            Longs at[kInner + kMissing];
            for (std::size_t k = 0; k < kInner + kMissing; ++k)
                at[k] = lanesOf(counts + k * kLanes + lane);
            const Longs total = lanesOf(block.affectedCounts() + lane);
            Longs f[9];
            completeCells(
                at[0], at[1], at[2], at[3], lanesOf(first.code[0] + lane) - at[4],
                lanesOf(first.code[1] + lane) - at[5], lanesOf(second.code[0] + lane) - at[6],
                lanesOf(second.code[1] + lane) - at[7],
                total - lanesOf(first.missing + lane) - lanesOf(second.missing + lane) + at[8], f);
            // The call's totals: the tables' totals less the subjects missing at either marker.
            Longs knownAffected = f[0];
            for (std::size_t c = 1; c < 9; ++c) knownAffected += f[c];
            const Doubles missingAffected = toDoubles(total - knownAffected);
            const Doubles affectedAmount = static_cast<double>(affectedAmount_) - missingAffected;
            const Doubles unaffectedAmount =
                static_cast<double>(unaffectedAmount_) - (missingSubjects - missingAffected);
            Doubles uH{}, fH{}, uL{}, fL{};
            for (std::size_t c = 0; c < 9; ++c) {
                const Doubles fc = toDoubles(f[c]);
                const Doubles uc = size[c] - fc;
                const Doubles uRest = unaffectedAmount - uc;
                const Doubles fRest = affectedAmount - fc;
                const Longs significant = (uc + fc >= minGroupSize_) &
                                          (uRest + fRest >= minGroupSize_) &
                                          (chiSquareOrZero(uc, fc, uRest, fRest) >= criticalValue_);
                const Doubles determinant = uc * fRest - uRest * fc;
                const Longs toH = significant & (determinant < 0.0);
                const Longs toL = significant & (determinant >= 0.0);
                uH += toH ? uc : Doubles{};
                fH += toH ? fc : Doubles{};
                uL += toL ? uc : Doubles{};
                fL += toL ? fc : Doubles{};
            }
            const Doubles result =
                ((uH + fH == 0.0) | (uL + fL == 0.0)) ? Doubles{} : chiSquareOrZero(uH, fH, uL, fL);
            std::memcpy(out + lane, &result, sizeof result);
        }
    }

  private:
    // Cells row by row from the 4 inner cells, the ends of rows 0 and 1 and of columns 0 and 1
    // (the subjects of that code known at the other marker) and the known total.
    template <class Count>
    [[gnu::always_inline]] static void completeCells(Count c00, Count c01, Count c10, Count c11,
                                                     Count rowEnd0, Count rowEnd1, Count colEnd0,
                                                     Count colEnd1, Count known, Count* cells) {
        cells[0] = c00;
        cells[1] = c01;
        cells[2] = rowEnd0 - c00 - c01;
        cells[3] = c10;
        cells[4] = c11;
        cells[5] = rowEnd1 - c10 - c11;
        cells[6] = colEnd0 - c00 - c10;
        cells[7] = colEnd1 - c01 - c11;
        cells[8] = known - rowEnd0 - rowEnd1 - cells[6] - cells[7];
    }

    PackedGenotypes genotypes_;
    std::vector<LaneMargins> margins_;
    std::uint64_t affectedAmount_;
    std::uint64_t unaffectedAmount_;
    double minGroupSize_;
    double criticalValue_;
    std::size_t words_;
    mutable std::vector<std::uint64_t> masks_;
    std::vector<std::uint32_t> wordList_;
    mutable std::vector<std::uint32_t> missingSubjects_ =
        std::vector<std::uint32_t>(kMissing * genotypes_.subjects());
};

// Random genotypes and a trait on them; `lanes` holds it and 63 shuffles.
void simulate(std::size_t subjects, std::size_t markers, double missing,
              std::vector<std::vector<std::uint16_t>>& lanes) {
    std::mt19937 rng(42);
    zovek::tables = zovek::InputTables{};
    zovek_bench::addGenotypes(zovek::tables, markers, subjects, 0.4, missing, rng);
    std::bernoulli_distribution affected(0.4);
    std::vector<std::uint16_t> trait(subjects);
    for (auto& status : trait) status = affected(rng) ? 1 : 0;
    zovek_bench::setBinaryTraitLanes(zovek::tables, trait, kLanes, rng, lanes);
}

void run(std::size_t subjects, std::size_t markers, double missing) {
    std::vector<std::vector<std::uint16_t>> lanes;
    simulate(subjects, markers, missing, lanes);
    BinaryTraitBlock block(subjects, kLanes);
    for (std::size_t lane = 0; lane < kLanes; ++lane) block.setLane(lane, lanes[lane]);
    const zovek::BinaryBlockKernel engine(zovek::tables);
    const ReferenceKernel reference(zovek::tables, block);

    std::vector<double> expected;
    double out[kLanes];
    for (std::size_t i = 0; i < markers; ++i) {
        for (std::size_t j = i + 1; j < markers; ++j) {
            engine.pair(block, i, j, out);
            expected.insert(expected.end(), out, out + kLanes);
        }
    }
    // Interleaved rounds, the fastest of each.
    double engineRate = 0.0, referenceRate = 0.0;
    bool same = true;
    for (int round = 0; round < 3; ++round) {
        const auto e = zovek_bench::pairKernelRate(engine, block, markers, kLanes, expected);
        const auto r = zovek_bench::pairKernelRate(reference, block, markers, kLanes, expected);
        engineRate = std::max(engineRate, e.rate);
        referenceRate = std::max(referenceRate, r.rate);
        same = same && e.same && r.same;
    }
    std::printf("%8zu %8.0f%% %14.3g %14.3g %8.2f %s\n", subjects, missing * 100.0, referenceRate,
                engineRate, engineRate / referenceRate, same ? "same" : "DIFFERENT");
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t markers = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
    std::vector<std::size_t> sizes;
    for (int a = 2; a < argc; ++a) sizes.push_back(std::strtoul(argv[a], nullptr, 10));
    if (sizes.empty()) sizes = {2000, 8000, 32000};
    zovek::settings = zovek::RunSettings{};
    zovek::settings.mainModeOption = zovek::MainModeOption::HloMode;
    zovek::settings.generationOption = zovek::GenerationOption::OneCellApproach;
    zovek::settings.analysisOption = zovek::AnalysisOption::HVsL;
    std::printf("Binary one-cell H-vs-L pairs, %zu markers, 64 lanes, one thread, %s engine\n",
                markers, zovek::instructionSetName(zovek::activeInstructionSet()));
    std::printf("%8s %9s %14s %14s %8s\n", "subjects", "missing", "reference/s", "engine/s",
                "ratio");
    for (const std::size_t subjects : sizes) {
        run(subjects, markers, 0.0);
        run(subjects, markers, 0.01);
    }
    return 0;
}
