// Which seconds of a run are complete: a window the pager took is settled
// once every event of its answer is finished, whichever thread finishes
// the last one. Its seconds are then reported complete, but those of its
// events that failed or were never finished (the run stopped): one event
// that cannot be had leaves out its own second, not its window. A window
// that cannot be trusted whole (a filtered run sees only some events) is
// never reported. Thread-safe.
#ifndef ORVIM_ARCHIVE_COVERAGE_LEDGER_H_
#define ORVIM_ARCHIVE_COVERAGE_LEDGER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "archive/window_pager.h"

namespace Ostrel::Support::Orvim::Archive {

class coverage_ledger {
 public:
  // Reports each span of complete seconds to aComplete, called on the
  // thread that settles its window, one call at a time, in order within a
  // window.
  explicit coverage_ledger(std::function<void(const time_window&)> aComplete);
  coverage_ledger(const coverage_ledger&) = delete;
  coverage_ledger& operator=(const coverage_ledger&) = delete;

  // Starts the window aWindow, whose events follow; returns its number.
  uint64_t open(const time_window& aWindow);
  // One more event of the window aId waits to be finished.
  void wait(uint64_t aId);
  // An event of the second aSecond of the window aId that waited is
  // finished: complete or not.
  void finish(uint64_t aId, int64_t aSecond, bool aComplete);
  // An event of the second aSecond of the window aId failed without having
  // waited.
  void fail(uint64_t aId, int64_t aSecond);
  // No second of the window aId is to be reported.
  void fail(uint64_t aId);
  // Every event of the window aId has been counted by wait or fail.
  void close(uint64_t aId);

 private:
  struct window_t {
    time_window window_;
    uint64_t waiting_ = 0;
    std::set<int64_t> failed_;
    bool whole_failed_ = false;
    bool closed_ = false;
  };
  // Reports and forgets the window at aAt once it is closed and none of its
  // events waits; holds mutex_.
  void settle(std::map<uint64_t, window_t>::iterator aAt);

  const std::function<void(const time_window&)> complete_;
  std::mutex mutex_;
  uint64_t next_ = 0;
  std::map<uint64_t, window_t> windows_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_COVERAGE_LEDGER_H_
