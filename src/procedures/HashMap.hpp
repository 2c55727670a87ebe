// A fixed set of marker indices spread over a fixed number of buckets, used for the "-f" and
// "-a" marker lists: membership is one bucket lookup instead of a search of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zovek {

class HashMap {
public:
    /// Bucket count of the marker-list sets of the maxT scans.
    static constexpr std::size_t hashTableSize = 10000;

    /// Appends every index of `index_vect`, in order, to bucket index mod `bucketAmount`; an
    /// index given twice is stored twice.
    explicit HashMap(const std::vector<std::uint64_t>& index_vect,
                     std::size_t bucketAmount = hashTableSize);

    bool isInHashTable(std::uint64_t index) const;

private:
    std::vector<std::vector<std::uint64_t>> hash_table;
};

}  // namespace zovek
