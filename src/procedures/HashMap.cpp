// Bucketed marker-index sets.
#include "procedures/HashMap.hpp"

#include <algorithm>

namespace zovek {

// `bucketAmount` must be above 0, as filling and lookup both divide by the bucket count.
HashMap::HashMap(const std::vector<std::uint64_t>& index_vect, std::size_t bucketAmount)
    : hash_table(bucketAmount) {
    for (const std::uint64_t index : index_vect) {
        hash_table[index % hash_table.size()].push_back(index);
    }
}

bool HashMap::isInHashTable(std::uint64_t index) const {
    // With 10000 buckets, 7 and 10007 share bucket 7, so the full index is compared.
    const std::vector<std::uint64_t>& bucket = hash_table[index % hash_table.size()];
    return std::find(bucket.begin(), bucket.end(), index) != bucket.end();
}

}  // namespace zovek
