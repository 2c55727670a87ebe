// The candidates of a scan, single markers or marker pairs, and the fixed order in which every
// scan and every permutation count visits them. Candidates are numbered in that order, so that
// a scan can hand out ranges of numbers to threads and still see every candidate in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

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

/// Candidates numbered `begin` to `end` - 1 of an enumeration.
struct CandidateRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

/// Cuts the numbers `begin` .. `end` - 1 into consecutive ranges of about `size` candidates.
std::vector<CandidateRange> splitCandidates(std::uint64_t begin, std::uint64_t end,
                                            std::uint64_t size);

/// Whether a marker named twice in the "-f" list is enumerated twice. The scans keep every
/// repeat (a repeated pair can be kept twice); a permutation count may drop them, since a
/// repeated pair only repeats the same statistics.
enum class FilterRepeats { Kept, Dropped };

template <class Candidate>
class CandidateEnumeration;

/// Dimension 1: the markers 0 to n - 1.
template <>
class CandidateEnumeration<Marker> {
public:
    explicit CandidateEnumeration(std::size_t /*filterBucketAmount*/,
                                  FilterRepeats /*repeats*/ = FilterRepeats::Kept) {}

    std::uint64_t count() const { return tables.snp_matrix.size(); }

    template <class Visit>
    void forEach(Visit&& visit) const {
        forRange({0, count()}, visit);
    }

    /// Visits the candidates numbered `range.begin` to `range.end` - 1, in order.
    template <class Visit>
    void forRange(CandidateRange range, Visit&& visit) const {
        for (std::uint64_t i = range.begin; i < range.end; ++i) visit(Marker{i});
    }
};

/// Dimension 2: every pair i < j in increasing (i, j) order; with "-f", each entry of
/// `snp_filter_vect` in list order against every marker outside the filter set, ascending.
template <>
class CandidateEnumeration<MarkerPair> {
public:
    /// Builds the filter set from `snp_filter_vect` with this many buckets when "-f" was given.
    explicit CandidateEnumeration(std::size_t filterBucketAmount,
                                  FilterRepeats repeats = FilterRepeats::Kept);

    /// The number of pairs `forEach` visits. With "-f" this is the entries of `snp_filter_vect`
    /// (a name listed twice counts twice, unless repeats are dropped) times the markers outside
    /// the filter set.
    std::uint64_t count() const;

    template <class Visit>
    void forEach(Visit&& visit) const {
        forRange({0, count()}, visit);
    }

    /// Visits the pairs numbered `range.begin` to `range.end` - 1, in order.
    template <class Visit>
    void forRange(CandidateRange range, Visit&& visit) const {
        if (range.begin >= range.end) return;
        if (!filter_hash) {
            const std::uint64_t n = tables.snp_matrix.size();
            std::uint64_t i = firstMarkerOf(range.begin);
            std::uint64_t j = i + 1 + (range.begin - rowStart(i));
            for (std::uint64_t x = range.begin; x < range.end; ++x) {
                visit(MarkerPair{i, j});
                if (++j == n) {
                    ++i;
                    j = i + 1;
                }
            }
            return;
        }
        const std::uint64_t m = outside_.size();
        std::size_t row = static_cast<std::size_t>(range.begin / m);
        std::size_t position = static_cast<std::size_t>(range.begin % m);
        for (std::uint64_t x = range.begin; x < range.end; ++x) {
            visit(MarkerPair{listed_[row], outside_[position]});
            if (++position == m) {
                ++row;
                position = 0;
            }
        }
    }

    /// The enumeration as rows of pairs that share their first marker: row r pairs
    /// `rowMarker(r)` with `columnMarker(c)` for c from `firstColumn(r)` to `columns()` - 1, in
    /// this order, numbered from `rowNumber(r)` on. Without "-f" row i is marker i against the
    /// markers above it; with "-f" row r is entry r of the list against every marker outside it.
    std::size_t rows() const { return filter_hash ? listed_.size() : tables.snp_matrix.size(); }
    std::uint64_t rowMarker(std::size_t r) const { return filter_hash ? listed_[r] : r; }
    std::uint64_t firstColumn(std::size_t r) const { return filter_hash ? 0 : r + 1; }
    std::uint64_t columns() const {
        return filter_hash ? outside_.size() : tables.snp_matrix.size();
    }
    std::uint64_t columnMarker(std::uint64_t c) const { return filter_hash ? outside_[c] : c; }
    std::uint64_t rowNumber(std::size_t r) const {
        return filter_hash ? r * outside_.size() : rowStart(r);
    }

private:
    /// Number of the pair (i, i + 1): the pairs whose first marker is below i.
    std::uint64_t rowStart(std::uint64_t i) const {
        const std::uint64_t n = tables.snp_matrix.size();
        return i * n - i * (i + 1) / 2;
    }
    /// The first marker of the pair numbered `x` (without "-f").
    std::uint64_t firstMarkerOf(std::uint64_t x) const;

    std::optional<HashMap> filter_hash;
    std::vector<std::uint64_t> listed_;   ///< with "-f": the first markers, in list order
    std::vector<std::uint64_t> outside_;  ///< with "-f": the markers outside the filter set
};

/// Lowers `resultSizeParam` to `candidateAmount` when fewer candidates exist than were asked
/// for, and returns the resulting number of kept results.
std::uint16_t lowerResultSize(std::uint64_t candidateAmount);

}  // namespace zovek
