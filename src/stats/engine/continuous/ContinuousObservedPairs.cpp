// Subject lists of the first marker's codes, subject-major codes of all markers, and the lane
// versions of the summaries of consecutive second markers.
#include "stats/engine/continuous/ContinuousObservedPairs.hpp"

#include <atomic>
#include <cstring>
#include <string>

#include "app/ZovekError.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/GroupObject.hpp"
#include "stats/SmallBuffer.hpp"

namespace zovek {
namespace {

#define ZOVEK_LANE_BODY "stats/engine/continuous/ContinuousObservedPairsLanes.inc"
#include "stats/engine/LaneVersions.inc"

constexpr std::size_t kMostLanes = 8;
/// The codes are kept in blocks of 64 markers, each subject's codes of a block in one run of
/// bytes together with those of the next `kMostLanes` markers, so that the lanes of consecutive
/// markers read one cache line per subject and a block's codes stay close together.
constexpr std::size_t kBlockMarkers = 64;
constexpr std::size_t kBlockWidth = kBlockMarkers + kMostLanes;

/// Lanes of a version.
std::size_t lanesOf(InstructionSet set) { ZOVEK_ON_LANE_VERSION(set, kVector); }

void summariseOfVersion(InstructionSet set, const ContinuousObservedPairs::Walk& walk,
                        std::size_t dim1, std::uint64_t* n, double* sum, double* average,
                        double* varnum) {
    ZOVEK_ON_LANE_VERSION(set, summariseLanes(walk, dim1, n, sum, average, varnum));
}

/// Per thread: the subjects of each code of a first marker and their values, for the last
/// markers of 16 slots (a scan visits a few first markers in turn against the same second
/// markers).
struct WalkScratch {
    std::uint64_t marker = ~std::uint64_t{0};
    std::uint64_t owner = 0;  ///< the stamp of the object the lists belong to
    std::vector<std::uint32_t> subjects[3];
    std::vector<double> values[3];
};
constexpr std::size_t kWalkSlots = 16;

/// Identities of the objects, never handed out twice, so that no thread takes the lists of an
/// object for those of a later one at the same address.
std::atomic<std::uint64_t> nextStamp{1};

}  // namespace

ContinuousObservedPairs::ContinuousObservedPairs(const InputTables& tables,
                                                 const std::vector<double>& trait,
                                                 InstructionSet set)
    : trait_(trait),
      tables_(tables),
      set_(set),
      stamp_(nextStamp.fetch_add(1, std::memory_order_relaxed)),
      subjects_(trait.size()) {
    const std::size_t markers = tables.snp_matrix.size();
    const std::size_t blocks = (markers + kBlockMarkers - 1) / kBlockMarkers;
    dims_.assign(markers, 0);
    codes_.assign(blocks * subjects_ * kBlockWidth, kMissing);
    for (std::size_t m = 0; m < markers; ++m) {
        const GenotypeColumnView column = tables.snp_matrix[m];
        const std::uint16_t dim = tables.dimension_vect[m];
        if (column.size() != subjects_) {
            throw ZovekError("ERROR! A genotype column of " + std::to_string(column.size()) +
                             " subjects does not match a trait of " + std::to_string(subjects_));
        }
        withCodes(column, [&](auto codes) {
            bool covered = dim >= 1 && dim <= 3;
            for (std::size_t s = 0; s < subjects_ && covered; ++s) {
                covered = codes[s] == kMissingGenotype || (codes[s] >= 0 && codes[s] < dim);
            }
            if (!covered) return;
            dims_[m] = dim;
            // In its own block, and among the markers after the previous block's.
            const std::size_t block = m / kBlockMarkers;
            const std::size_t offset = m % kBlockMarkers;
            for (std::size_t s = 0; s < subjects_; ++s) {
                if (codes[s] == kMissingGenotype) continue;
                const auto code = static_cast<std::uint8_t>(codes[s]);
                codes_[(block * subjects_ + s) * kBlockWidth + offset] = code;
                if (block > 0 && offset < kMostLanes) {
                    codes_[((block - 1) * subjects_ + s) * kBlockWidth + kBlockMarkers + offset] =
                        code;
                }
            }
        });
    }
}

void ContinuousObservedPairs::pairs(std::uint64_t i, const std::uint64_t* js, std::size_t count,
                                    double* out) const {
    if (count == 0) return;
    thread_local WalkScratch slots[kWalkSlots];
    WalkScratch& scratch = slots[i % kWalkSlots];
    if (scratch.marker != i || scratch.owner != stamp_) {
        for (std::size_t r = 0; r < 3; ++r) {
            scratch.subjects[r].clear();
            scratch.values[r].clear();
        }
        for (std::size_t s = 0; s < subjects_; ++s) {
            const std::uint8_t a =
                codes_[((i / kBlockMarkers) * subjects_ + s) * kBlockWidth + i % kBlockMarkers];
            if (a == kMissing) continue;
            scratch.subjects[a].push_back(static_cast<std::uint32_t>(s));
            scratch.values[a].push_back(trait_[s]);
        }
        scratch.marker = i;
        scratch.owner = stamp_;
    }
    Walk walk{};
    for (std::size_t r = 0; r < 3; ++r) {
        walk.subjects[r] = scratch.subjects[r].data();
        walk.values[r] = scratch.values[r].data();
        walk.sizes[r] = scratch.subjects[r].size();
    }
    walk.stride = kBlockWidth;

    const std::size_t lanes = lanesOf(set_);
    const std::size_t dim1 = dims_[i];
    std::uint64_t n[kSmallCells * kMostLanes];
    double sum[kSmallCells * kMostLanes];
    double average[kSmallCells * kMostLanes];
    double varnum[kSmallCells * kMostLanes];
    for (std::size_t first = 0; first < count;) {
        // A vector of lanes takes consecutive second markers (at the end of `js` the lanes
        // beyond it value markers further on, or none, and are dropped); a pair outside such
        // a run gets the statistic itself.
        std::size_t run = 1;
        while (run < lanes && first + run < count && js[first + run] == js[first] + run) ++run;
        if (run < lanes && first + run < count) {
            for (std::size_t k = first; k < first + run; ++k) {
                out[k] = ContinuousTestStat::computeContinuous2DTestStat(
                    trait_, tables_.snp_matrix[i], tables_.snp_matrix[js[k]], dims_[i],
                    dims_[js[k]], false);
            }
            first += run;
            continue;
        }
        walk.codes = codes_.data() + (js[first] / kBlockMarkers) * subjects_ * kBlockWidth +
                     js[first] % kBlockMarkers;
        summariseOfVersion(set_, walk, dim1, n, sum, average, varnum);
        for (std::size_t k = 0; k < run; ++k) {
            const std::size_t dim2 = dims_[js[first + k]];
            GroupObject student_matrix[kSmallCells];
            for (std::size_t r = 0; r < dim1; ++r) {
                for (std::size_t c = 0; c < dim2; ++c) {
                    const std::size_t at = (r * 3 + c) * lanes + k;
                    student_matrix[r * dim2 + c] =
                        GroupObject{n[at], sum[at], average[at], varnum[at]};
                }
            }
            out[first + k] = ContinuousTestStat::computeContinuous2DFromCells(
                student_matrix, static_cast<std::uint16_t>(dim1), static_cast<std::uint16_t>(dim2),
                false);
        }
        first += run;
    }
}

double ContinuousObservedPairs::adjustedPair(std::uint64_t i, std::uint64_t j, bool adjustFirst,
                                             bool adjustSecond) const {
    return ContinuousTestStat::computeContinuous2DAdjust(trait_, tables_.snp_matrix[i],
                                                         tables_.snp_matrix[j], dims_[i], dims_[j],
                                                         adjustFirst, adjustSecond, false);
}

}  // namespace zovek
