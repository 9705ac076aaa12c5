/*
 * Counts free slots under a mutex; takers sleep while the count is 0.
 */
#include "archive/call_slots.h"

namespace Ostrel::Support::Orvim::Archive {

void call_slots::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  freed_.wait(lock, [this] { return free_ > 0; });
  --free_;
}

void call_slots::give() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++free_;
  }
  // One slot was freed, so one waiter is woken.
  freed_.notify_one();
}

}  // namespace Ostrel::Support::Orvim::Archive
