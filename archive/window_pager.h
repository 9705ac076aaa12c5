// Which events calls a sync makes: every event of a window exactly once,
// whichever events the station keeps when a call's limit cuts its answer
// short.
//
// An answer that holds as many events as the call's limit may have left
// some out: the window is then split in two halves, each asked again,
// earliest half first, depth first, so that only one answer is held at a
// time. An answer below the limit holds every event of its window. A
// one-second window that comes back full is asked once more with ten times
// the limit; still full, that second is given up.
//
// A call asks for its window so that every second of it is covered
// whatever the station's rule for bounds: `to` included or excluded,
// nanoseconds compared or not (WindowPager__Bounds). The answer may then
// hold events of the second after the window, which the caller drops; a
// one-second window that comes back full with such events is asked again
// up to its last nanosecond, which the station has shown that it counts.
//
// A plain value without threads; no call is made here.
#ifndef ORVIM_ARCHIVE_WINDOW_PAGER_H_
#define ORVIM_ARCHIVE_WINDOW_PAGER_H_

#include <cstdint>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// Seconds since the Unix epoch, both bounds included.
struct time_window {
  int64_t from_ = 0;
  int64_t to_ = 0;
};

// One events call: its window and its limit.
struct pager_call {
  time_window window_;
  uint32_t limit_ = 0;
  // Ask for `to` as the window's last nanosecond rather than as the start
  // of the next second: the station counts `to` itself.
  bool to_counted_ = false;
};

// The bounds of an events request: `from` at nanosecond 0 of its second,
// `to` at the seconds and nanoseconds given.
struct request_bounds {
  int64_t from_seconds_ = 0;
  int64_t to_seconds_ = 0;
  int32_t to_nanos_ = 0;
};

// Returns the bounds that ask for every event of aCall's window: from the
// start of its first second to the start of the second after its last one,
// so that a station that excludes `to`, or compares nanoseconds, still
// gives every event of the last second. With to_counted_, and for a window
// that ends at the last second there is, `to` is the last nanosecond of the
// window's last second instead.
request_bounds WindowPager__Bounds(const pager_call& aCall);

// True when aSeconds is the second after aWindow's last one: the second
// that a request reaches beyond its window (WindowPager__Bounds).
bool WindowPager__NextSecond(const time_window& aWindow, int64_t aSeconds);

// What the answer to a call means.
enum class pager_verdict {
  take,     // every event of the call's window: keep those inside it
  split,    // maybe not all of them: drop them, both halves are asked next
  retry,    // a full second: drop them, the second is asked again, up to
            // its last nanosecond or with 10 x limit
  give_up,  // a second that is full even so: its events cannot be had
};

class window_pager {
 public:
  // Plans the calls for aWindow, aPage events per call (at least 1).
  window_pager(time_window aWindow, uint32_t aPage);

  // Sets *aCall to the next call to make and returns true; false when no
  // call is left.
  bool next(pager_call* aCall);

  // Returns what an answer holding aCount events means for the call that
  // next returned last, and plans the calls that follow from it.
  // aNextSecond: the answer held an event of the second after the window
  // (WindowPager__NextSecond).
  pager_verdict report(uint64_t aCount, bool aNextSecond);

 private:
  uint32_t page_;
  pager_call current_;
  std::vector<pager_call> pending_;  // the next call at the back
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_WINDOW_PAGER_H_
