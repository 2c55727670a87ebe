// The candidates of a scan, single markers or marker pairs, and the fixed order in which every
// scan and every permutation count visits them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "app/InputTables.hpp"
#include "procedures/HashMap.hpp"

namespace zovek {

/// A single-marker candidate: the column `i` of `snp_matrix`.
struct Marker {
    std::uint64_t i = 0;
};

/// A pair candidate: `i` is the first marker as enumerated (the listed one with "-f"), `j` the
/// second.
struct MarkerPair {
    std::uint64_t i = 0;
    std::uint64_t j = 0;
};

inline bool operator==(const Marker& a, const Marker& b) { return a.i == b.i; }
inline bool operator==(const MarkerPair& a, const MarkerPair& b) {
    return a.i == b.i && a.j == b.j;
}

/// 1 for single markers, 2 for pairs.
template <class Candidate>
constexpr int candidateDimension = std::is_same_v<Candidate, MarkerPair> ? 2 : 1;

template <class Candidate>
class CandidateEnumeration;

/// Dimension 1: the markers 0 to n - 1.
template <>
class CandidateEnumeration<Marker> {
public:
    explicit CandidateEnumeration(std::size_t /*filterBucketAmount*/) {}

    std::uint64_t count() const { return tables.snp_matrix.size(); }

    template <class Visit>
    void forEach(Visit&& visit) const {
        const std::uint64_t n = tables.snp_matrix.size();
        for (std::uint64_t i = 0; i < n; ++i) visit(Marker{i});
    }
};

/// Dimension 2: every pair i < j in increasing (i, j) order; with "-f", each entry of
/// `snp_filter_vect` in list order against every marker outside the filter set, ascending.
template <>
class CandidateEnumeration<MarkerPair> {
public:
    /// Builds the filter set from `snp_filter_vect` with this many buckets when "-f" was given.
    explicit CandidateEnumeration(std::size_t filterBucketAmount);

    /// The number of pairs `forEach` visits. With "-f" this is the entries of `snp_filter_vect`
    /// (a name listed twice counts twice, as it is enumerated twice) times the markers outside
    /// the filter set.
    std::uint64_t count() const;

    template <class Visit>
    void forEach(Visit&& visit) const {
        const std::uint64_t n = tables.snp_matrix.size();
        if (!filter_hash) {
            for (std::uint64_t i = 0; i < n; ++i) {
                for (std::uint64_t j = i + 1; j < n; ++j) visit(MarkerPair{i, j});
            }
            return;
        }
        for (const std::uint64_t i : tables.snp_filter_vect) {
            for (std::uint64_t j = 0; j < n; ++j) {
                if (!filter_hash->isInHashTable(j)) visit(MarkerPair{i, j});
            }
        }
    }

private:
    std::optional<HashMap> filter_hash;
};

/// Lowers `resultSizeParam` to `candidateAmount` when fewer candidates exist than were asked
/// for, and returns the resulting number of kept results.
std::uint16_t lowerResultSize(std::uint64_t candidateAmount);

}  // namespace zovek
