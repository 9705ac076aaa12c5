/*
 * Plans a sync without any I/O. A given window passes through unchanged, whatever the state holds;
 * a catch-up cuts the coverage's gaps at the first second not pruned, then adds a tail up to aNow.
 */
#include "archive/sync_plan.h"

#include <algorithm>
#include <limits>

#include "archive/state/coverage.h"

namespace Ostrel::Support::Orvim::Archive {

bool SyncPlan__Windows(const sync_options& aOptions,
                       const orvim::archive::ArchiveState& aState, int64_t aNow,
                       std::vector<time_window>* aWindows,
                       std::string* aProblem) {
  if (!aOptions.catch_up_) {
    *aWindows = {{aOptions.from_, aOptions.to_}};
    return true;
  }
  const bool pruned = aState.has_pruned_through();
  if (aState.coverage().empty() && !pruned) {
    *aProblem =
        "no coverage yet: give a window for the first import (sync <min-ts> "
        "<max-ts>)";
    return false;
  }
  // Every second pruned: nothing is left to ask for, and pruned_through + 1
  // would overflow.
  if (pruned &&
      aState.pruned_through() == std::numeric_limits<int64_t>::max()) {
    aWindows->clear();
    return true;
  }
  const int64_t floor = pruned ? aState.pruned_through() + 1 : 0;
  std::vector<time_window> windows;
  for (const orvim::archive::Span& gap : Coverage__Gaps(aState.coverage())) {
    // Pruned through 99 makes floor 100: a gap 50 to 80 is dropped, one from 50 to 150 becomes 100
    // to 150.
    if (gap.last() < floor) continue;
    windows.push_back({std::max(gap.first(), floor), gap.last()});
  }
  int64_t tail = floor;
  if (!aState.coverage().empty()) {
    const int64_t end = aState.coverage().rbegin()->last();
    tail = std::max(
        floor, end > aOptions.overlap_ ? end - aOptions.overlap_ : int64_t{0});
  }
  // A gap that the tail reaches is asked for with it.
  while (!windows.empty() && windows.back().to_ + 1 >= tail) {
    // With overlap 3600, coverage ending at 12000 and a gap 5000 to 8999, the tail starts at 8400,
    // reaches the gap and moves back to 5000: one window, no second asked twice.
    tail = std::min(tail, windows.back().from_);
    windows.pop_back();
  }
  if (tail <= aNow) windows.push_back({tail, aNow});
  *aWindows = std::move(windows);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
