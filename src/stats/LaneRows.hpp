// Trait values of a block of permutations laid out lane-interleaved: one row per subject (or per
// subject and trait), the block's lanes contiguous within a row, rows padded to whole groups of
// eight lanes so that every vector width reads whole vectors.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace zovek {

class LaneRows {
  public:
    /// Most lanes a block holds; the kernels keep per-lane scratch of this size on the stack.
    static constexpr std::size_t kMaxLanes = 64;
    /// Lanes per row are padded to a multiple of this (the widest vector: eight doubles).
    static constexpr std::size_t kLaneGroup = 8;

    /// All values 0; throws ZovekError unless 1 <= lanes <= kMaxLanes and the values can be
    /// addressed by 32-bit offsets.
    LaneRows(std::size_t rows, std::size_t lanes);

    std::size_t rows() const { return rows_; }
    std::size_t lanes() const { return lanes_; }
    /// Doubles from one row to the next (lanes rounded up to kLaneGroup).
    std::size_t stride() const { return stride_; }

    double* row(std::size_t r) { return values_.data() + r * stride_; }
    const double* row(std::size_t r) const { return values_.data() + r * stride_; }

  private:
    /// Rows start on cache-line boundaries.
    template <typename T>
    struct CacheLineAllocator {
        using value_type = T;
        CacheLineAllocator() = default;
        template <typename U>
        CacheLineAllocator(const CacheLineAllocator<U>&) {}
        T* allocate(std::size_t n) {
            return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64)));
        }
        void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(64)); }
        template <typename U>
        bool operator==(const CacheLineAllocator<U>&) const {
            return true;
        }
        template <typename U>
        bool operator!=(const CacheLineAllocator<U>&) const {
            return false;
        }
    };

    std::size_t rows_;
    std::size_t lanes_;
    std::size_t stride_;
    std::vector<double, CacheLineAllocator<double>> values_;
};

}  // namespace zovek
