#include "src/memory_policy.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace Ostrel::Support::Orvim {

#ifndef ORVIM_SANITIZER_ALLOCATOR

namespace {

constexpr int kMiB = 1 << 20;

// Buffers up to this size (the RPC library's default message limit) come
// from the heap and are reused there. Larger ones, a picture of that size or
// more, are mapped on their own and given back when freed: kept on the heap
// they would add to the peak of an export of one very large picture.
constexpr int kMmapThreshold = 4 * kMiB;

// The heap is reserved this far ahead of its use, and never given back
// below it: the reserved range is what carries the huge-page advice.
constexpr int kHeapReserve = 64 * kMiB;

// Free memory at the top of the heap is kept up to this size.
constexpr int kTrimThreshold = 2 * kHeapReserve;

// Grows the heap by the reserve at once and advises the kernel to back it
// with transparent huge pages. The reserve costs address space only: pages
// are faulted in when first touched, two megabytes at a time. Should the
// heap ever outgrow it, the rest has ordinary pages.
void _T_advise_huge_pages() {
  // A block larger than the free top of the heap grows it by the block and
  // the reserve; volatile keeps the compiler from leaving the pair out.
  void* volatile block = std::malloc(kMmapThreshold - kMiB);
  std::free(block);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t page = static_cast<std::uintptr_t>(getpagesize());
  const std::uintptr_t start =
      (end - mallinfo2().arena + page - 1) & ~(page - 1);
  if (start < end) {
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
}

}  // namespace

void MemoryPolicy__Apply() {
  // One heap for all threads, so that the RPC library's threads allocate
  // from the advised range too.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_TOP_PAD, kHeapReserve);
  _T_advise_huge_pages();
}

#else

// The sanitizer's allocator stays as it is.
void MemoryPolicy__Apply() {}

#endif

}  // namespace Ostrel::Support::Orvim
