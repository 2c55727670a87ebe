// Large, long-lived arrays (the genotype columns of a fileset, the bit sets of the kernels) in
// memory that the system may back with large pages: filling them then costs a page fault per
// two megabytes rather than per four kilobytes. The elements are left uninitialised.
#pragma once

#include <cstddef>
#include <memory>

namespace zovek {

/// Gives back memory of `allocateLargePages`.
struct FreeLargePages {
    void operator()(void* block) const;
};

/// Room for `bytes` bytes aligned to a large page (null for 0 bytes); throws std::bad_alloc.
void* allocateLargePageBytes(std::size_t bytes);

template <class T>
using LargePageArray = std::unique_ptr<T[], FreeLargePages>;

/// Room for `count` uninitialised values of the trivial type `T`.
template <class T>
LargePageArray<T> allocateLargePages(std::size_t count) {
    return LargePageArray<T>(static_cast<T*>(allocateLargePageBytes(count * sizeof(T))));
}

}  // namespace zovek
