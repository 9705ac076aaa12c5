/*
 * Picks a day's class and words by a chain of tests in which the first match wins: the prune,
 * whole coverage, today, no coverage, and last partial coverage.
 */
#include "archive/report/day_state.h"

#include "archive/report/report_time.h"

namespace Ostrel::Support::Orvim::Archive {

day_state DayState__Of(int64_t aDay, int64_t aEvents, int64_t aCovered,
                       std::optional<int64_t> aPrunedThrough, int64_t aToday) {
  const int64_t last = aDay + kDaySeconds - 1;
  const bool today = aDay == aToday;
  if (aPrunedThrough && *aPrunedThrough >= aDay) {
    if (*aPrunedThrough >= last) return {"pruned", "pruned"};
    // The seconds after the prune: the coverage holds none before it.
    const int64_t after = last - *aPrunedThrough;
    // A prune through 11:59:59 leaves 43200 seconds: with all of them covered the rest is
    // "archived", with 100 it is "partly archived", or "in progress" if the day is today.
    const char* rest = aCovered >= after ? "archived"
                       : today           ? "in progress"
                       : aCovered > 0    ? "partly archived"
                                         : "never archived";
    return {"pruned", "pruned up to " +
                          ReportTime__Utc(*aPrunedThrough, "%H:%M:%S") +
                          ", then " + rest};
  }
  if (aCovered >= kDaySeconds) {
    return aEvents > 0 ? day_state{"full", "archived"}
                       : day_state{"quiet", "archived, no traffic"};
  }
  // Stands before the test for no coverage, so that today with nothing covered yet is not called
  // "never archived".
  if (today) return {"progress", "in progress"};
  if (aCovered == 0) {
    return {"none",
            aEvents > 0 ? "events kept, not covered" : "never archived"};
  }
  return {"part", "partly archived"};
}

}  // namespace Ostrel::Support::Orvim::Archive
