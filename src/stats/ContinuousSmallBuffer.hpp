// A fixed-capacity array on the stack that falls back to the heap only for larger sizes, so the
// continuous statistics stay allocation-free for markers with at most three genotype codes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace zovek {

/// Cell and regression tables hold at most 3 × 3 cells and 5 + 1 coefficients for ordinary
/// markers; anything larger spills to the heap.
constexpr std::size_t kSmallCells = 9;
constexpr std::size_t kSmallColumns = 6;

/// `size` elements set to `value`, stored inline when `size` <= `Capacity`.
template <typename T, std::size_t Capacity>
class SmallBuffer {
  public:
    explicit SmallBuffer(std::size_t size, const T& value = T{}) : size_(size) {
        if (size <= Capacity) {
            data_ = inline_.data();
        } else {
            heap_.resize(size);
            data_ = heap_.data();
        }
        std::fill(data_, data_ + size_, value);
    }
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;

    T& operator[](std::size_t k) { return data_[k]; }
    const T& operator[](std::size_t k) const { return data_[k]; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_;
    std::array<T, Capacity> inline_;
    std::vector<T> heap_;
    T* data_;
};

}  // namespace zovek
