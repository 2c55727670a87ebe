// Trait values of a block of permutations laid out lane-interleaved: one row per subject (or per
// subject and trait), eight lanes side by side in a row. The lanes are split into groups of
// eight, each group holding all its rows one after the other, so that a walk over the rows of
// one group reads one cache line per row in increasing addresses. A block of one lane (the
// observed trait alone) holds its rows of one value each, packed.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace zovek {

class LaneRows {
  public:
    /// Most lanes a block holds; the kernels keep per-lane scratch of this size on the stack.
    static constexpr std::size_t kMaxLanes = 64;
    /// Lanes side by side in a row (the widest vector: eight doubles); the lanes are padded to
    /// a multiple of this.
    static constexpr std::size_t kLaneGroup = 8;

    /// All values 0; throws ZovekError unless 1 <= lanes <= kMaxLanes and the values can be
    /// addressed by 32-bit offsets.
    LaneRows(std::size_t rows, std::size_t lanes);

    std::size_t rows() const { return rows_; }
    std::size_t lanes() const { return lanes_; }
    /// The lanes rounded up to kLaneGroup.
    std::size_t stride() const { return stride_; }

    /// Doubles from one row of a lane to the next: kLaneGroup, or 1 in a block of one lane.
    std::size_t rowStep() const { return rowStep_; }

    double& at(std::size_t r, std::size_t lane) { return values_[index(r, lane)]; }
    double at(std::size_t r, std::size_t lane) const { return values_[index(r, lane)]; }
    /// Row 0 of `lane`; row r of the lane lies r × rowStep() doubles further on.
    const double* laneColumn(std::size_t lane) const { return values_.data() + index(0, lane); }

  private:
    std::size_t index(std::size_t r, std::size_t lane) const {
        return ((lane / kLaneGroup) * rows_ + r) * rowStep_ + lane % kLaneGroup;
    }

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
    std::size_t rowStep_;
    std::vector<double, CacheLineAllocator<double>> values_;
};

}  // namespace zovek
