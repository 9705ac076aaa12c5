// The rows of the tables of events that the day pages and the violations
// page share (pages/event_row.mustache): one event a row, with its
// thumbnail and a link to its evidence sheet.
#ifndef ORVIM_ARCHIVE_REPORT_EVENT_TABLE_H_
#define ORVIM_ARCHIVE_REPORT_EVENT_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "archive/report/report_catalog.h"

namespace Ostrel::Support::Orvim::Archive {

// How a table shows its rows.
struct event_rows {
  std::optional<uint64_t> max_gvw_;  // heavier is a violation too
  std::string base_;                 // the way to the report's top
  bool dates_ = true;                // times with their dates
  bool marked_ = true;               // violations stand out
};

// The row of aEvent, aThumb being its picture's path from the report's
// top, violations being those the station marked and a weight over
// max_gvw_.
std::string EventTable__Row(const report_event& aEvent,
                            const std::string& aThumb, const event_rows& aRows);

// The table's head.
std::string EventTable__Head();

// aEvent's time as the tables show it, in UTC to the millisecond at most,
// with its date when aDate: "2025-12-16 08:00:00.250" or "08:00:00.250";
// "-" when the station sent none.
std::string EventTable__Time(const report_event& aEvent, bool aDate);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_TABLE_H_
