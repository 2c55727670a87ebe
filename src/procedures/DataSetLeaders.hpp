// The smallest counts each data set met during the minP scan, with their candidates, so that
// the step-down counts need no second pass over the candidates: `size` per data set, kept as a
// heap with the largest on top. When `size` exceeds the number of kept records and no candidate
// is enumerated twice, the smallest count of the candidates not kept is among them, whichever
// records are kept in the end: had it been pushed out, `size` counts at most as small would
// remain, of `size` distinct candidates, and one of them would not be kept.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "procedures/PermutationReplay.hpp"
#include "procedures/ResultRecords.hpp"

namespace zovek {

template <class Candidate>
class DataSetLeaders {
  public:
    DataSetLeaders(std::size_t dataSets, std::size_t size)
        : size_(size), filled_(dataSets, 0), entries_(dataSets * size) {}

    std::size_t size() const { return size_; }

    /// Offers candidate `c`'s count on data set `set`; each candidate offers a data set once.
    void offer(DataSet set, PermutationCount count, const Candidate& c) {
        Entry* heap = entries_.data() + std::size_t{set} * size_;
        std::uint32_t& filled = filled_[set];
        if (filled < size_) {
            heap[filled++] = Entry{count, c};
            std::push_heap(heap, heap + filled, largestOnTop);
            return;
        }
        if (!(count < heap[0].count)) return;
        std::pop_heap(heap, heap + filled, largestOnTop);
        heap[filled - 1] = Entry{count, c};
        std::push_heap(heap, heap + filled, largestOnTop);
    }

    /// The smaller of `current` and the smallest count of data set `set` whose candidate `kept`
    /// refuses.
    template <class Kept>
    PermutationCount smallestNotKept(DataSet set, PermutationCount current,
                                     const Kept& kept) const {
        const Entry* heap = entries_.data() + std::size_t{set} * size_;
        for (std::uint32_t e = 0; e < filled_[set]; ++e) {
            if (heap[e].count < current && !kept(heap[e].candidate)) current = heap[e].count;
        }
        return current;
    }

  private:
    struct Entry {
        PermutationCount count = 0;
        Candidate candidate{};
    };
    static bool largestOnTop(const Entry& a, const Entry& b) { return a.count < b.count; }

    std::size_t size_;
    std::vector<std::uint32_t> filled_;
    std::vector<Entry> entries_;
};

}  // namespace zovek
