// The two-phase keep of the best results of a scan: the first R candidates are stored and
// sorted, every later candidate enters only when it beats the last kept one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace zovek {

/// Keeps the `size` best records offered, best first. `better(a, b)` says that a ranks before
/// b. Equal records keep the order in which they were offered: the first phase sorts stably,
/// a later record equal to the last kept one does not enter, and an entering record is placed
/// after the kept records equal to it.
template <class Record, class Better>
class TopList {
public:
    TopList(std::size_t size, Better better) : top_vect(size), better_(better) {}

    void offer(const Record& candidate) {
        const std::size_t last = top_vect.size();
        if (filled_ < last) {
            top_vect[filled_++] = candidate;
            if (filled_ == last) std::stable_sort(top_vect.begin(), top_vect.end(), better_);
            return;
        }
        if (last == 0 || !better_(candidate, top_vect[last - 1])) return;
        std::size_t k = last - 1;
        while (k > 0 && better_(candidate, top_vect[k - 1])) {
            top_vect[k] = top_vect[k - 1];
            --k;
        }
        top_vect[k] = candidate;
    }

    /// The kept records, best first. Expects at least `size` records to have been offered.
    std::vector<Record> release() { return std::move(top_vect); }

private:
    std::vector<Record> top_vect;
    Better better_;
    std::size_t filled_ = 0;
};

}  // namespace zovek
