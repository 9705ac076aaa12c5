// The queue between sync's paging thread and its workers: every item once,
// in order, never more than its capacity held, and closing it ends every
// wait.
#include "archive/bounded_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {
namespace {

TEST(BoundedQueue, ItemsPassInOrderWithinTheCapacity) {
  for (const size_t capacity : {1u, 3u}) {
    SCOPED_TRACE(capacity);
    bounded_queue<int> queue(capacity);
    std::atomic<int> pushed{0};
    std::thread producer([&] {
      for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(queue.push(i));
        ++pushed;
      }
      queue.close();
    });
    std::vector<int> taken;
    int item = 0;
    while (queue.pop(&item)) {
      // What was pushed and not taken yet is held by the queue.
      EXPECT_LE(pushed.load() - static_cast<int>(taken.size()),
                static_cast<int>(capacity) + 1);
      taken.push_back(item);
    }
    producer.join();
    ASSERT_EQ(taken.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(taken[i], i);
  }
}

TEST(BoundedQueue, ClosingEndsTheWaitsAndKeepsWhatIsHeld) {
  bounded_queue<int> queue(1);
  ASSERT_TRUE(queue.push(1));
  // A producer waiting for room is refused once the queue closes.
  bool refused = false;
  std::thread producer([&] { refused = !queue.push(2); });
  queue.close();
  producer.join();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(queue.push(3));
  int item = 0;
  ASSERT_TRUE(queue.pop(&item));
  EXPECT_EQ(item, 1);
  EXPECT_FALSE(queue.pop(&item));

  // A consumer waiting for an item ends when the queue closes.
  bounded_queue<int> empty(2);
  bool ended = false;
  std::thread consumer([&] { ended = !empty.pop(&item); });
  empty.close();
  consumer.join();
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
