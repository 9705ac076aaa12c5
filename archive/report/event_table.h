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

// The row of aEvent, in a page aBase away from the report's top ("" or
// "../"), aThumb being its picture's path from the top; the row is marked
// a violation when the station marked one or when it weighs more than
// aMaxGvw.
std::string EventTable__Row(const report_event& aEvent,
                            const std::string& aThumb,
                            std::optional<uint64_t> aMaxGvw,
                            const std::string& aBase);

// The table's head.
std::string EventTable__Head();

// aEvent's time as the tables show it, in UTC to the millisecond at most:
// "2025-12-16 08:00:00.250", or "-" when the station sent none.
std::string EventTable__Time(const report_event& aEvent);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_TABLE_H_
