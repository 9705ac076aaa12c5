// The options of "sync": the window and filters of the events to archive,
// and how the run goes about it, read from the command's arguments.
#ifndef ORVIM_ARCHIVE_SYNC_OPTIONS_H_
#define ORVIM_ARCHIVE_SYNC_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

struct sync_options {
  // No window given: the run catches up from the archive's coverage,
  // overlap_ seconds back, and fills its gaps; from_ and to_ are unused.
  bool catch_up_ = false;
  int64_t from_ = 0;                // the window's first second
  int64_t to_ = 0;                  // the window's last second, included
  std::vector<std::string> lanes_;  // empty: every lane
  std::optional<std::string> plate_;
  std::optional<uint32_t> distance_;  // only with plate_
  uint32_t page_ = 500;               // events asked for per call
  unsigned parallel_ = 4;             // image calls in flight at once
  unsigned deadline_ = 60;            // seconds per station call
  bool refresh_ = false;              // fetch complete events again
  uint32_t overlap_ = 3600;           // seconds a catch-up asks again
  bool rebind_ = false;  // bind the root to the station that answers
  // Days of events kept: older ones are pruned before the run; 0: all.
  uint32_t retention_ = 0;
  // Bring the report up to date after a run that succeeded.
  bool report_ = false;
  // Draw the progress line when standard error is a terminal.
  bool progress_ = true;
};

// Reads the arguments that follow "sync": either "<min-ts> <max-ts>"
// (seconds, dates or dates and times: window_bound.h), "last=DURATION"
// (the window [aNow - DURATION, aNow], starting no earlier than 0) or no
// window (a catch-up), then name=value options decoded as the command-line
// framework decodes them. Returns true and fills *aOptions when every
// argument is valid; otherwise false with *aProblem naming the first
// problem met. Numbers are whole decimal numbers without sign or blanks.
bool SyncOptions__Parse(const std::vector<std::string>& aArgs, int64_t aNow,
                        sync_options* aOptions, std::string* aProblem);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_SYNC_OPTIONS_H_
