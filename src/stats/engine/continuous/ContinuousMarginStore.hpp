// Per-marker summaries that the continuous kernel keeps with a trait block (the margins of the
// pair tables): made once per marker on first use by whichever thread needs them first, then
// read by every thread that evaluates on the block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zovek {

class ContinuousMarginStore {
  public:
    /// Most doubles the store holds: beyond it the kernel goes without.
    static constexpr std::size_t kMaxValues = std::size_t{1} << 25;

    /// The `size` doubles of item k < `items` made by `fill(double* out)` on first call, for the
    /// kernel `owner` (≠ 0). Null where another kernel owns the store or the items do not fit.
    /// Safe to call from several threads at once.
    template <class Fill>
    const double* get(std::uint64_t owner, std::size_t items, std::size_t size, std::size_t k,
                      Fill fill) {
        if (owner_.load(std::memory_order_acquire) == owner &&
            ready_[k].load(std::memory_order_acquire)) {
            return values_.data() + k * size_;
        }
        // Another kernel's, or too large once: so for every call after, no lock taken.
        const std::uint64_t current = owner_.load(std::memory_order_acquire);
        if ((current != 0 && current != owner) || tooLarge_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (owner_.load(std::memory_order_relaxed) == 0) {
                if (items * size > kMaxValues) {
                    tooLarge_.store(true, std::memory_order_release);
                    return nullptr;
                }
                values_.assign(items * size, 0.0);
                ready_ = std::make_unique<std::atomic<bool>[]>(items);
                for (std::size_t i = 0; i < items; ++i)
                    ready_[i].store(false, std::memory_order_relaxed);
                items_ = items;
                size_ = size;
                owner_.store(owner, std::memory_order_release);
            }
            if (owner_.load(std::memory_order_relaxed) != owner || items_ != items ||
                size_ != size) {
                return nullptr;
            }
        }
        // An item is made under the lock of its stripe alone: the threads that start a block
        // make different markers' margins side by side.
        double* out = values_.data() + k * size_;
        const std::lock_guard<std::mutex> lock(stripes_[k % kStripes]);
        if (!ready_[k].load(std::memory_order_relaxed)) {
            fill(out);
            ready_[k].store(true, std::memory_order_release);
        }
        return out;
    }

    /// Forgets every item (the block's values changed); not while another thread reads.
    void clear() {
        owner_.store(0, std::memory_order_release);
        tooLarge_.store(false, std::memory_order_release);
    }

  private:
    static constexpr std::size_t kStripes = 64;

    std::mutex mutex_;  ///< guards the store's layout
    std::mutex stripes_[kStripes];
    std::atomic<std::uint64_t> owner_{0};
    std::atomic<bool> tooLarge_{false};
    std::size_t items_ = 0;
    std::size_t size_ = 0;
    std::vector<double> values_;
    std::unique_ptr<std::atomic<bool>[]> ready_;
};

}  // namespace zovek
