// The rows of the tables of events that the day pages and the violations
// page share (pages/event_row.mustache): one event a row, with its
// thumbnail and a link to its evidence sheet.
#ifndef ORVIM_ARCHIVE_REPORT_EVENT_TABLE_H_
#define ORVIM_ARCHIVE_REPORT_EVENT_TABLE_H_

#include <cstdint>
#include <kainjow/mustache.hpp>
#include <optional>
#include <string>

#include "archive/report/report_catalog.h"

namespace Ostrel::Support::Orvim::Archive {

// The view of aEvent's row, aThumb being its picture's path from the
// report's top; the row is marked a violation when the station marked one
// or when it weighs more than aMaxGvw.
kainjow::mustache::data EventTable__Row(const report_event& aEvent,
                                        const std::string& aThumb,
                                        std::optional<uint64_t> aMaxGvw);

// Adds to aView the partials "event_row" and "event_head" that render the
// rows and the table's head.
void EventTable__Partials(kainjow::mustache::data* aView);

// aEvent's time as the tables show it, in UTC to the millisecond at most:
// "2025-12-16 08:00:00.250", or "-" when the station sent none.
std::string EventTable__Time(const report_event& aEvent);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_TABLE_H_
