// The choice of the statistic of a marker or pair: the trait table of the data type selects the
// statistic class once per scan (`visitTraitTable`), the adjustment settings select, per pair,
// the plain or the main-effect adjusted pair statistic. Every call reads the genotype columns
// and category counts in place from `tables`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "procedures/CandidateEnumeration.hpp"
#include "procedures/HashMap.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/ContinuousTestStat.hpp"
#include "stats/MultiTestStat.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace zovek {

using BinaryTrait = std::vector<std::uint16_t>;
using ContinuousTrait = std::vector<double>;
using SurvivalTrait = std::vector<SurvivalObject>;
using MultiTrait = MultiTraitMatrix;

/// The statistic calls of one trait type, with the arguments the statistic classes take.
template <class Trait>
struct TraitStatistics;

template <>
struct TraitStatistics<BinaryTrait> {
    static constexpr bool hasAdjustment = true;
    static double marker(const BinaryTrait& trait, std::uint64_t i, bool verbose) {
        return BinaryTestStat::computeBinary1DTestStat(trait, tables.snp_matrix[i],
                                                       tables.dimension_vect[i],
                                                       tables.affected_amount,
                                                       tables.unaffected_amount, verbose);
    }
    static double pair(const BinaryTrait& trait, std::uint64_t i, std::uint64_t j, bool verbose) {
        return BinaryTestStat::computeBinary2DTestStat(
            trait, tables.snp_matrix[i], tables.snp_matrix[j], tables.dimension_vect[i],
            tables.dimension_vect[j], tables.affected_amount, tables.unaffected_amount, verbose);
    }
    static double adjustedPair(const BinaryTrait& trait, std::uint64_t i, std::uint64_t j,
                               bool adjustFirst, bool adjustSecond) {
        return BinaryTestStat::computeBinary2DAdjust(
            trait, tables.snp_matrix[i], tables.snp_matrix[j], tables.dimension_vect[i],
            tables.dimension_vect[j], adjustFirst, adjustSecond, tables.affected_amount,
            tables.unaffected_amount, false);
    }
};

template <>
struct TraitStatistics<ContinuousTrait> {
    static constexpr bool hasAdjustment = true;
    static double marker(const ContinuousTrait& trait, std::uint64_t i, bool verbose) {
        return ContinuousTestStat::computeContinuous1DTestStat(trait, tables.snp_matrix[i],
                                                               tables.dimension_vect[i], verbose);
    }
    static double pair(const ContinuousTrait& trait, std::uint64_t i, std::uint64_t j,
                       bool verbose) {
        return ContinuousTestStat::computeContinuous2DTestStat(
            trait, tables.snp_matrix[i], tables.snp_matrix[j], tables.dimension_vect[i],
            tables.dimension_vect[j], verbose);
    }
    static double adjustedPair(const ContinuousTrait& trait, std::uint64_t i, std::uint64_t j,
                               bool adjustFirst, bool adjustSecond) {
        return ContinuousTestStat::computeContinuous2DAdjust(
            trait, tables.snp_matrix[i], tables.snp_matrix[j], tables.dimension_vect[i],
            tables.dimension_vect[j], adjustFirst, adjustSecond, false);
    }
};

template <>
struct TraitStatistics<SurvivalTrait> {
    static constexpr bool hasAdjustment = false;
    static double marker(const SurvivalTrait& trait, std::uint64_t i, bool verbose) {
        return SurvivalTestStat::computeSurvival1DTestStat(trait, tables.snp_matrix[i],
                                                           tables.dimension_vect[i], verbose);
    }
    static double pair(const SurvivalTrait& trait, std::uint64_t i, std::uint64_t j,
                       bool verbose) {
        return SurvivalTestStat::computeSurvival2DTestStat(
            trait, tables.snp_matrix[i], tables.snp_matrix[j], tables.dimension_vect[i],
            tables.dimension_vect[j], verbose);
    }
};

template <>
struct TraitStatistics<MultiTrait> {
    static constexpr bool hasAdjustment = false;
    static double marker(const MultiTrait& trait, std::uint64_t i, bool verbose) {
        return MultiTestStat::computeMulti1DTestStat(trait, tables.snp_matrix[i],
                                                     tables.dimension_vect[i], verbose);
    }
    static double pair(const MultiTrait& trait, std::uint64_t i, std::uint64_t j, bool verbose) {
        return MultiTestStat::computeMulti2DTestStat(trait, tables.snp_matrix[i],
                                                     tables.snp_matrix[j], tables.dimension_vect[i],
                                                     tables.dimension_vect[j], verbose);
    }
};

/// Calls `visit` with the trait table of `dataTypeOption` (any value other than binary,
/// continuous and survival selects the multi-trait table), so that everything inside is
/// compiled for one trait type and the data type is decided once.
template <class Visit>
decltype(auto) visitTraitTable(Visit&& visit) {
    switch (settings.dataTypeOption) {
        case DataTypeOption::Binary:
            return visit(tables.binary_diagnostic_vect);
        case DataTypeOption::Continuous:
            return visit(tables.continuous_diagnostic_vect);
        case DataTypeOption::Survival:
            return visit(tables.survival_diagnostic_vect);
        default:
            return visit(tables.multi_diagnostic_matrix);
    }
}

/// Which pairs get the main-effect adjusted statistic.
enum class PairAdjustment {
    None,           ///< no adjustment option: the plain pair statistic
    EveryPair,      ///< an adjustment option without "-a": both markers adjusted, every pair
    ListedMarkers,  ///< with "-a": the markers of the adjustment list, plain when neither is
};

/// The adjustment rule of the run settings.
inline PairAdjustment pairAdjustmentOfRun() {
    if (settings.adjustOption == AdjustOption::Unset) return PairAdjustment::None;
    return settings.adjustFilterParam ? PairAdjustment::ListedMarkers : PairAdjustment::EveryPair;
}

/// The statistic a pair gets: the plain pair statistic, or the adjusted one with its flags.
struct PairCall {
    bool adjusted = false;
    bool adjustFirst = false;
    bool adjustSecond = false;
};

/// The statistic of a candidate on a given trait table (the table in its current order, or a
/// stored permutation of it), without diagnostics.
template <class Trait>
class CandidateStatistic {
public:
    explicit CandidateStatistic(PairAdjustment adjustment) : adjustment_(adjustment) {
        if (adjustment_ == PairAdjustment::None) return;
        if constexpr (!TraitStatistics<Trait>::hasAdjustment) {
            throw ZovekError(
                "ERROR! Main effects correction is only implemented for binary and continuous "
                "data");
        }
        if (adjustment_ == PairAdjustment::ListedMarkers) {
            adjust_filter_hash.emplace(tables.adjust_filter_vect);
        }
    }

    /// Which statistic the adjustment rule gives the pair.
    PairCall callFor(MarkerPair p) const {
        if (adjustment_ == PairAdjustment::EveryPair) return {true, true, true};
        if (adjustment_ == PairAdjustment::ListedMarkers) {
            const bool adjustFirst = adjust_filter_hash->isInHashTable(p.i);
            const bool adjustSecond = adjust_filter_hash->isInHashTable(p.j);
            return {adjustFirst || adjustSecond, adjustFirst, adjustSecond};
        }
        return {};
    }

    double operator()(const Trait& trait, Marker m) const {
        return TraitStatistics<Trait>::marker(trait, m.i, false);
    }

    double operator()(const Trait& trait, MarkerPair p) const { return (*this)(trait, p, callFor(p)); }

    /// The pair statistic `call` names.
    double operator()(const Trait& trait, MarkerPair p, PairCall call) const {
        if constexpr (TraitStatistics<Trait>::hasAdjustment) {
            if (call.adjusted) {
                return TraitStatistics<Trait>::adjustedPair(trait, p.i, p.j, call.adjustFirst,
                                                            call.adjustSecond);
            }
        }
        return TraitStatistics<Trait>::pair(trait, p.i, p.j, false);
    }

private:
    PairAdjustment adjustment_;
    std::optional<HashMap> adjust_filter_hash;
};

/// The statistic of a candidate on the trait table with the statistic's own diagnostics printed
/// (the pair statistic without adjustment).
template <class Trait>
double statisticWithDiagnostics(const Trait& trait, Marker m) {
    return TraitStatistics<Trait>::marker(trait, m.i, true);
}
template <class Trait>
double statisticWithDiagnostics(const Trait& trait, MarkerPair p) {
    return TraitStatistics<Trait>::pair(trait, p.i, p.j, true);
}

}  // namespace zovek
