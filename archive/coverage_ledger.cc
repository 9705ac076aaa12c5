/*
 * Keeps, for each window under one mutex, a count of waiting events and the set of failed seconds,
 * and turns them into spans of complete seconds. open gives the number that the other calls need;
 * each wait is matched by one finish, and close follows once all events are counted. Whichever of
 * finish and close leaves the window closed with nothing waiting reports and erases it, so its
 * number must not be used afterwards.
 */
#include "archive/coverage_ledger.h"

#include <utility>

namespace Ostrel::Support::Orvim::Archive {

coverage_ledger::coverage_ledger(
    std::function<void(const time_window&)> aComplete)
    : complete_(std::move(aComplete)) {}

uint64_t coverage_ledger::open(const time_window& aWindow) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_[next_].window_ = aWindow;
  return next_++;
}

void coverage_ledger::wait(uint64_t aId) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++windows_.at(aId).waiting_;
}

void coverage_ledger::finish(uint64_t aId, int64_t aSecond, bool aComplete) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto at = windows_.find(aId);
  --at->second.waiting_;
  if (!aComplete) at->second.failed_.insert(aSecond);
  settle(at);
}

void coverage_ledger::fail(uint64_t aId, int64_t aSecond) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.at(aId).failed_.insert(aSecond);
}

void coverage_ledger::fail(uint64_t aId) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.at(aId).whole_failed_ = true;
}

void coverage_ledger::close(uint64_t aId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto at = windows_.find(aId);
  at->second.closed_ = true;
  settle(at);
}

// The callback runs with mutex_ held, so it must not call back into this ledger: the mutex is not
// recursive and the thread would block itself.
void coverage_ledger::settle(std::map<uint64_t, window_t>::iterator aAt) {
  const window_t& window = aAt->second;
  if (!window.closed_ || window.waiting_ != 0) return;
  if (!window.whole_failed_) {
    // The seconds between the failed ones, in order. An event lies in its
    // window, so every failed second does too.
    int64_t from = window.window_.from_;
    // For a window 10 to 20 with 12 and 13 failed: 12 reports 10 to 11 and moves from to 13, 13
    // reports nothing and moves it to 14, and the tail below reports 14 to 20.
    for (const int64_t failed : window.failed_) {
      if (failed > from) complete_({from, failed - 1});
      from = failed + 1;
    }
    // When the last second of the window failed, from is already past its end and no tail is left
    // to report.
    if (window.failed_.empty() ||
        *window.failed_.rbegin() < window.window_.to_) {
      complete_({from, window.window_.to_});
    }
  }
  windows_.erase(aAt);
}

}  // namespace Ostrel::Support::Orvim::Archive
