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

void coverage_ledger::finish(uint64_t aId, bool aComplete) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto at = windows_.find(aId);
  --at->second.waiting_;
  if (!aComplete) at->second.failed_ = true;
  settle(at);
}

void coverage_ledger::fail(uint64_t aId) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.at(aId).failed_ = true;
}

void coverage_ledger::close(uint64_t aId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto at = windows_.find(aId);
  at->second.closed_ = true;
  settle(at);
}

void coverage_ledger::settle(std::map<uint64_t, window_t>::iterator aAt) {
  const window_t& window = aAt->second;
  if (!window.closed_ || window.waiting_ != 0) return;
  if (!window.failed_) complete_(window.window_);
  windows_.erase(aAt);
}

}  // namespace Ostrel::Support::Orvim::Archive
