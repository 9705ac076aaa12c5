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
};

// What the answer to a call means.
enum class pager_verdict {
  take,     // every event of the call's window: keep those inside it
  split,    // maybe not all of them: drop them, both halves are asked next
  retry,    // a full second: drop them, the second is asked with 10 x limit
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
  pager_verdict report(uint64_t aCount);

 private:
  uint32_t page_;
  pager_call current_;
  std::vector<pager_call> pending_;  // the next call at the back
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_WINDOW_PAGER_H_
