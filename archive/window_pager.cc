#include "archive/window_pager.h"

#include <algorithm>
#include <limits>

namespace Ostrel::Support::Orvim::Archive {

namespace {

constexpr int32_t kLastNanosecond = 999999999;

// The limit of the second call for one full second: ten times the page, as
// far as the protocol's field allows.
uint32_t _T_retry_limit(uint32_t aPage) {
  return static_cast<uint32_t>(std::min<uint64_t>(
      uint64_t{aPage} * 10, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

request_bounds WindowPager__Bounds(const pager_call& aCall) {
  const time_window& window = aCall.window_;
  if (aCall.to_counted_ || window.to_ == std::numeric_limits<int64_t>::max()) {
    return {window.from_, window.to_, kLastNanosecond};
  }
  return {window.from_, window.to_ + 1, 0};
}

bool WindowPager__NextSecond(const time_window& aWindow, int64_t aSeconds) {
  return aWindow.to_ != std::numeric_limits<int64_t>::max() &&
         aSeconds == aWindow.to_ + 1;
}

window_pager::window_pager(time_window aWindow, uint32_t aPage)
    : page_(aPage), pending_{{aWindow, aPage}} {}

bool window_pager::next(pager_call* aCall) {
  if (pending_.empty()) return false;
  current_ = pending_.back();
  pending_.pop_back();
  *aCall = current_;
  return true;
}

pager_verdict window_pager::report(uint64_t aCount, bool aNextSecond) {
  if (aCount < current_.limit_) return pager_verdict::take;
  const time_window window = current_.window_;
  if (window.from_ < window.to_) {
    // The width fits in 64 bits unsigned whatever the signs of the bounds.
    const uint64_t width =
        static_cast<uint64_t>(window.to_) - static_cast<uint64_t>(window.from_);
    const int64_t middle =
        static_cast<int64_t>(static_cast<uint64_t>(window.from_) + width / 2);
    pending_.push_back({{middle + 1, window.to_}, page_});
    pending_.push_back({{window.from_, middle}, page_});
    return pager_verdict::split;
  }
  // The next second's events may have crowded this one's out of the answer;
  // a station that sends them counts `to`, so the second alone can be had.
  if (aNextSecond && !current_.to_counted_) {
    pending_.push_back({window, current_.limit_, true});
    return pager_verdict::retry;
  }
  const uint32_t retryLimit = _T_retry_limit(page_);
  if (current_.limit_ < retryLimit) {
    pending_.push_back({window, retryLimit, current_.to_counted_});
    return pager_verdict::retry;
  }
  return pager_verdict::give_up;
}

}  // namespace Ostrel::Support::Orvim::Archive
