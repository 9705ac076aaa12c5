// How the program allocates memory. Exports move image responses of many
// megabytes through the RPC library; the C library's default allocator hands
// each of those buffers fresh pages and returns them right after, so that
// page faults dominate the run. The policy keeps freed memory for reuse and
// backs the heap with transparent huge pages, for every thread of the
// process, the RPC library's included.
#ifndef ORVIM_SRC_MEMORY_POLICY_H_
#define ORVIM_SRC_MEMORY_POLICY_H_

namespace Ostrel::Support::Orvim {

// Applies the policy to the whole process. Call it first thing in main,
// before any thread exists; it changes nothing the program outputs and
// fails silently (the defaults stay) where the system refuses a setting.
// Builds with a sanitizer keep the sanitizer's allocator untouched.
void MemoryPolicy__Apply();

}  // namespace Ostrel::Support::Orvim

#endif  // ORVIM_SRC_MEMORY_POLICY_H_
