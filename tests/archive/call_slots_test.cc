// call_slots: however many threads ask, no more calls than slots are ever
// in flight at once, and every thread gets its turn.
#include "archive/call_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {
namespace {

TEST(CallSlotsTest, NoMoreCallsInFlightThanSlots) {
  for (const unsigned slotCount : {1u, 3u}) {
    SCOPED_TRACE(slotCount);
    call_slots slots(slotCount);
    std::atomic<unsigned> inFlight{0};
    std::atomic<unsigned> most{0};
    std::atomic<unsigned> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
          const held_slot slot(slots);
          const unsigned now = ++inFlight;
          unsigned seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::yield();
          --inFlight;
          ++calls;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_LE(most.load(), slotCount);
    EXPECT_GE(most.load(), 1u);
    EXPECT_EQ(calls.load(), 8u * 200u);
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
