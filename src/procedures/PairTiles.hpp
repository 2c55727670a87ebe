// Tiles of the pair enumeration: a few rows (first markers) against a run of columns (second
// markers), so that the genotypes a task reads stay in a core's cache. The scans value tiles
// into a buffer and keep the records in enumeration order; the permutation counts, whose
// maxima do not depend on the order, take the tiles as their tasks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "procedures/CandidateEnumeration.hpp"

namespace zovek {

/// Rows `rowBegin` .. `rowEnd` - 1 against columns `columnBegin` .. `columnEnd` - 1 (each row
/// from its own first column on).
struct PairTile {
    std::size_t rowBegin;
    std::size_t rowEnd;
    std::uint64_t columnBegin;
    std::uint64_t columnEnd;
};

/// Rows and columns of a tile: 16 first markers and 256 second markers of 2,000 subjects take
/// about 150 KB of genotype bitsets.
constexpr std::size_t kTileRows = 16;
constexpr std::uint64_t kTileColumns = 256;

/// Columns of the tiles of a pass over `candidates` by `workers` threads: at most
/// `mostColumns`, and few enough that every worker gets about 64 tiles, so that none waits long
/// for the slowest at the end (a pair on a block of lanes costs as much as the lanes).
inline std::uint64_t tileColumnsFor(const CandidateEnumeration<MarkerPair>& candidates,
                                    std::size_t workers, std::uint64_t mostColumns) {
    const std::uint64_t perTile = candidates.count() / (std::uint64_t{workers} * 64 * kTileRows);
    return std::clamp<std::uint64_t>(perTile, 1, mostColumns);
}

/// Pairs of the rows `rowBegin` .. `rowEnd` - 1.
inline std::uint64_t pairsOfRows(const CandidateEnumeration<MarkerPair>& candidates,
                                 std::size_t rowBegin, std::size_t rowEnd) {
    std::uint64_t pairs = 0;
    for (std::size_t r = rowBegin; r < rowEnd; ++r) {
        pairs += candidates.columns() - std::min(candidates.columns(), candidates.firstColumn(r));
    }
    return pairs;
}

/// Appends to `tiles` the tiles of the rows `rowBegin` .. `rowEnd` - 1, `kTileRows` rows and
/// `columns` columns at most each.
inline void appendPairTiles(const CandidateEnumeration<MarkerPair>& candidates,
                            std::size_t rowBegin, std::size_t rowEnd, std::uint64_t columns,
                            std::vector<PairTile>& tiles) {
    for (std::size_t r = rowBegin; r < rowEnd; r += kTileRows) {
        const std::size_t end = std::min(rowEnd, r + kTileRows);
        for (std::uint64_t c = candidates.firstColumn(r); c < candidates.columns(); c += columns) {
            tiles.push_back({r, end, c, std::min(candidates.columns(), c + columns)});
        }
    }
}

/// The tasks of an order-free pass over all candidates by `workers` threads: about 64 per
/// worker, for markers ranges, for pairs tiles.
inline std::vector<CandidateRange> orderFreeTasks(const CandidateEnumeration<Marker>& candidates,
                                                  std::size_t workers) {
    return splitCandidates(0, candidates.count(), candidates.count() / (workers * 64) + 1);
}
inline std::vector<PairTile> orderFreeTasks(const CandidateEnumeration<MarkerPair>& candidates,
                                            std::size_t workers) {
    std::vector<PairTile> tiles;
    appendPairTiles(candidates, 0, candidates.rows(),
                    tileColumnsFor(candidates, workers, kTileColumns / 2), tiles);
    return tiles;
}

/// Visits the candidates of a task: a range in order; a tile column by column.
template <class Visit>
void visitTask(const CandidateEnumeration<Marker>& candidates, CandidateRange range,
               Visit&& visit) {
    candidates.forRange(range, visit);
}
template <class Visit>
void visitTask(const CandidateEnumeration<MarkerPair>& candidates, const PairTile& tile,
               Visit&& visit) {
    for (std::uint64_t c = tile.columnBegin; c < tile.columnEnd; ++c) {
        const std::uint64_t j = candidates.columnMarker(c);
        for (std::size_t r = tile.rowBegin; r < tile.rowEnd; ++r) {
            if (c >= candidates.firstColumn(r)) visit(MarkerPair{candidates.rowMarker(r), j});
        }
    }
}

}  // namespace zovek
