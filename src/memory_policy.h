// How the program allocates memory. Exports move image responses of many
// megabytes through the RPC library; the C library's default allocator hands
// each of those buffers fresh pages and returns them right after, so that
// page faults dominate the run. The policy keeps freed memory on one heap
// for reuse, for every thread of the process, the RPC library's included.
// It asks for no transparent huge pages: on a host that has not yet backed
// the memory they come from, they made one run in five several times
// slower.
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
