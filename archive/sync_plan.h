// Which windows a sync asks for: the window given, or for a catch-up every
// gap of the coverage and the time from the coverage's end, less an
// overlap, up to now. A pure function of the archive's state.
#ifndef ORVIM_ARCHIVE_SYNC_PLAN_H_
#define ORVIM_ARCHIVE_SYNC_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "archive/state/state.pb.h"
#include "archive/sync_options.h"
#include "archive/window_pager.h"

namespace Ostrel::Support::Orvim::Archive {

// Sets *aWindows to the windows that aOptions asks for at aNow, oldest
// first, none overlapping another, and returns true. A catch-up asks for
// the gaps of aState's coverage and for [end - overlap, aNow], never for a
// second that was pruned; on a root with neither coverage nor a pruned span
// it returns false with *aProblem saying to give a window.
bool SyncPlan__Windows(const sync_options& aOptions,
                       const orvim::archive::ArchiveState& aState, int64_t aNow,
                       std::vector<time_window>* aWindows,
                       std::string* aProblem);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_SYNC_PLAN_H_
