// Allocation aligned to large pages, with the advice to back it with them.
#include "app/LargePages.hpp"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace zovek {

namespace {

/// Large pages are this size, or a multiple of it, on the systems zovek runs on.
constexpr std::size_t kLargePage = std::size_t{1} << 21;

}  // namespace

void FreeLargePages::operator()(void* block) const { std::free(block); }

void* allocateLargePageBytes(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* block = std::aligned_alloc(kLargePage, rounded);
    if (block == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(block, rounded, MADV_HUGEPAGE);  // advice only: without large pages it still works
#endif
    return block;
}

}  // namespace zovek
