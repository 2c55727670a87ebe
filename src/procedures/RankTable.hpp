// The rank table of the kept results: their candidates spread over `expertHashTableParam`
// buckets (a marker i in bucket i mod E, a pair in bucket (i * j) mod E), so that a scan finds
// whether a candidate is kept, and at which ranks, with one bucket lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "procedures/CandidateEnumeration.hpp"
#include "procedures/ResultRecords.hpp"

namespace zovek {

template <class Candidate>
struct RankedCandidate {
    Candidate candidate;
    std::uint16_t rank = 0;  ///< position in the kept list
};
using Hash1DObject = RankedCandidate<Marker>;
using Hash2DObject = RankedCandidate<MarkerPair>;

template <class Candidate>
class RankTable {
public:
    /// Appends the candidate of every record of `top_vect`, position x with rank x, to its
    /// bucket. `bucketAmount` must be at least 1.
    template <class Record>
    RankTable(const std::vector<Record>& top_vect, std::size_t bucketAmount)
        : top_pairs_hash_table(bucketAmount) {
        for (std::size_t x = 0; x < top_vect.size(); ++x) {
            const Candidate c = candidateOf(top_vect[x]);
            top_pairs_hash_table[bucketOf(c)].push_back({c, static_cast<std::uint16_t>(x)});
        }
    }

    /// Calls `atRank(rank)` for every kept record of candidate `c`; returns whether there was
    /// any.
    template <class AtRank>
    bool forEachRank(const Candidate& c, AtRank&& atRank) const {
        bool found = false;
        for (const RankedCandidate<Candidate>& entry : top_pairs_hash_table[bucketOf(c)]) {
            if (entry.candidate == c) {
                atRank(entry.rank);
                found = true;
            }
        }
        return found;
    }

    bool contains(const Candidate& c) const {
        return forEachRank(c, [](std::uint16_t) {});
    }

private:
    std::size_t bucketOf(const Marker& m) const { return m.i % top_pairs_hash_table.size(); }
    std::size_t bucketOf(const MarkerPair& p) const {
        return (p.i * p.j) % top_pairs_hash_table.size();
    }

    std::vector<std::vector<RankedCandidate<Candidate>>> top_pairs_hash_table;
};

}  // namespace zovek
