// Storage for the small per-cell and per-coefficient tables of the statistics: inline up to a
// fixed capacity (the nine cells of a pair of three-genotype markers), on the heap only for
// larger tables, so that the statistics allocate nothing for ordinary markers.
#pragma once

#include "stats/LaneInline.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace zovek {

/// Cells of a pair of markers with three genotypes each: the tables of the common case.
constexpr std::size_t kSmallCells = 9;
/// Coefficients of the common regression designs (five main effects and one indicator).
constexpr std::size_t kSmallColumns = 6;

/// Tag of a buffer whose elements the caller writes before it reads them: an `InlineBuffer`
/// then leaves them unwritten.
struct Unfilled {};

/// A sequence of `T` that lives inside the object while it holds at most `InlineCapacity`
/// elements.
template <typename T, std::size_t InlineCapacity>
class SmallBuffer {
public:
    SmallBuffer() = default;
    explicit SmallBuffer(std::size_t size, const T& value = T{}) { assign(size, value); }
    SmallBuffer(std::size_t size, Unfilled) { assign(size, T{}); }

    void assign(std::size_t size, const T& value) {
        size_ = size;
        if (size <= InlineCapacity) {
            heap_.clear();
            for (std::size_t k = 0; k < size; ++k) inline_[k] = value;
        } else {
            heap_.assign(size, value);
        }
    }

    void push_back(const T& value) {
        if (size_ < InlineCapacity) {
            inline_[size_++] = value;
            return;
        }
        if (size_ == InlineCapacity) heap_.assign(inline_.begin(), inline_.end());
        heap_.push_back(value);
        ++size_;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return size_ <= InlineCapacity ? inline_.data() : heap_.data(); }
    const T* data() const { return size_ <= InlineCapacity ? inline_.data() : heap_.data(); }
    T& operator[](std::size_t k) { return data()[k]; }
    const T& operator[](std::size_t k) const { return data()[k]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

private:
    std::array<T, InlineCapacity> inline_{};
    std::vector<T> heap_;  // holds every element once size_ exceeds InlineCapacity
    std::size_t size_ = 0;
};

/// A sequence of at most `Capacity` elements of `T`, always inside the object, with the
/// interface of `SmallBuffer`. Only the elements in use are ever written: no clearing of the
/// rest, which for the lane tables of the fast engine (vectors of doubles) would cost more than
/// the work on them. Holding more than `Capacity` elements is a programming error.
template <typename T, std::size_t Capacity>
class InlineBuffer {
public:
    InlineBuffer() = default;
    ZOVEK_LANE_INLINE explicit InlineBuffer(std::size_t size, const T& value = T{}) {
        assign(size, value);
    }
    ZOVEK_LANE_INLINE InlineBuffer(std::size_t size, Unfilled)
        : size_(size < Capacity ? size : Capacity) {}

    ZOVEK_LANE_INLINE void assign(std::size_t size, const T& value) {
        size_ = size < Capacity ? size : Capacity;
        for (std::size_t k = 0; k < size_; ++k) values_[k] = value;
    }

    ZOVEK_LANE_INLINE std::size_t size() const { return size_; }
    ZOVEK_LANE_INLINE T* data() { return values_; }
    ZOVEK_LANE_INLINE const T* data() const { return values_; }
    ZOVEK_LANE_INLINE T& operator[](std::size_t k) { return values_[k]; }
    ZOVEK_LANE_INLINE const T& operator[](std::size_t k) const { return values_[k]; }

private:
    T values_[Capacity];
    std::size_t size_ = 0;
};

}  // namespace zovek
