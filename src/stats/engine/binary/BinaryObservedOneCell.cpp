// Vector form of the one-cell-approach labelling and contrast over pairs, compiled for the
// baseline, AVX2 and AVX-512 from one body; every version agrees bit for bit.
#include "stats/engine/binary/BinaryObservedOneCell.hpp"

#include <cstring>
#include <limits>

#include "stats/BinaryChiSquare.hpp"

namespace zovek {
namespace {

constexpr std::size_t kPairs = BinaryPairGroup::kPairs;
constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 52;

// One copy of the lane body per instruction-set version.
#define ZOVEK_LANE_BODY "stats/engine/binary/BinaryObservedOneCellLanes.inc"
#include "stats/engine/LaneVersions.inc"

}  // namespace

void BinaryPairGroup::clearUnused() {
    for (std::size_t k = pairs; k < kPairs; ++k) {
        for (std::size_t c = 0; c < cellCount; ++c) {
            affected[c * kPairs + k] = 0;
            unaffected[c * kPairs + k] = 0;
        }
        affected_amount[k] = 0;
        unaffected_amount[k] = 0;
        knownAffected[k] = 0;
        knownUnaffected[k] = 0;
    }
}

bool BinaryPairGroup::exact(std::size_t k) const {
    return affected_amount[k] < kExactLimit && unaffected_amount[k] < kExactLimit &&
           knownAffected[k] < kExactLimit && knownUnaffected[k] < kExactLimit &&
           knownAffected[k] + knownUnaffected[k] < kExactLimit &&
           knownAffected[k] <= affected_amount[k] && knownUnaffected[k] <= unaffected_amount[k];
}

namespace {

void pairsOfVersion(InstructionSet set, const BinaryPairGroup& group, double minGroupSize,
                    double criticalValue, AnalysisOption analysis, double* values) {
    ZOVEK_ON_LANE_VERSION(set, pairLanes(group, minGroupSize, criticalValue, analysis, values));
}

}  // namespace

void observedOneCellStatistics(InstructionSet set, const BinaryPairGroup& group,
                               std::uint16_t minGroupSize, double criticalValue,
                               AnalysisOption analysis, double* out) {
    double values[kPairs];
    pairsOfVersion(set, group, minGroupSize, criticalValue, analysis, values);
    std::memcpy(out, values, group.pairs * sizeof(double));
}

}  // namespace zovek
