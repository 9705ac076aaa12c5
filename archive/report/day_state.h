// What the archive knows of a day, as the station page tells it: a pure
// decision from the day's events, the seconds of it that are covered, how
// far a prune went and which day is in progress.
#ifndef ORVIM_ARCHIVE_REPORT_DAY_STATE_H_
#define ORVIM_ARCHIVE_REPORT_DAY_STATE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

struct day_state {
  std::string state_;  // its class: full, quiet, part, none, pruned, progress
  std::string shown_;  // its words
};

// The state of the day that begins at aDay, with aEvents events and
// aCovered of its seconds covered, when every second up to aPrunedThrough
// (when given) was pruned and aToday is the first second of the day in
// progress:
//   pruned      "pruned" when the prune went through the whole day; when it
//               went into it, "pruned up to <HH:MM:SS>, then " and what its
//               seconds after are: "archived", "partly archived", "in
//               progress" (today) or "never archived";
//   progress    "in progress": today, not yet covered whole;
//   full        "archived": covered whole, with events;
//   quiet       "archived, no traffic": covered whole, without;
//   part        "partly archived": some of its seconds covered;
//   none        "events kept, not covered" or "never archived": none.
day_state DayState__Of(int64_t aDay, int64_t aEvents, int64_t aCovered,
                       std::optional<int64_t> aPrunedThrough, int64_t aToday);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_DAY_STATE_H_
