#include "src/memory_policy.h"

#include <malloc.h>

namespace Ostrel::Support::Orvim {

#ifndef ORVIM_SANITIZER_ALLOCATOR

namespace {

constexpr int kMiB = 1 << 20;

// Buffers up to this size (the RPC library's default message limit) come
// from the heap and are reused there. Larger ones, a picture of that size or
// more, are mapped on their own and given back when freed: kept on the heap
// they would add to the peak of an export of one very large picture.
constexpr int kMmapThreshold = 4 * kMiB;

// The heap grows by this much beyond each request, and keeps this much
// free at its top when it gives memory back.
constexpr int kHeapReserve = 64 * kMiB;

// Free memory at the top of the heap is kept up to this size.
constexpr int kTrimThreshold = 2 * kHeapReserve;

}  // namespace

void MemoryPolicy__Apply() {
  // One heap for all threads, so that the RPC library's threads reuse the
  // buffers of the main thread.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_TOP_PAD, kHeapReserve);
}

#else

// The sanitizer's allocator stays as it is.
void MemoryPolicy__Apply() {}

#endif

}  // namespace Ostrel::Support::Orvim
