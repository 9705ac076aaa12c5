/*
 * Renders one catalog event as a table row through a template, and formats event times for both
 * the rows and the evidence sheets. A row joins the violations in the catalog with one derived
 * here from the table's weight limit.
 */
#include "archive/report/event_table.h"

#include "archive/report/report_render.h"
#include "archive/report/report_url.h"

namespace Ostrel::Support::Orvim::Archive {

using kainjow::mustache::data;

std::string EventTable__Time(const report_event& aEvent, bool aDate) {
  if (aEvent.time_.empty()) return "-";
  std::string shown = aEvent.time_;
  // "2025-12-16T08:00:00.250Z" -> "2025-12-16 08:00:00.250"
  if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
  if (!shown.empty() && shown.back() == 'Z') shown.pop_back();
  // Milliseconds at most: "08:00:00.123456789" -> "08:00:00.123".
  const size_t dot = shown.find('.');
  // The dot is at 19 in "2025-12-16 08:00:00.123456789", so the text is cut to 23 characters.
  // Digits are dropped, not rounded, and a shorter fraction is not padded.
  if (dot != std::string::npos && shown.size() > dot + 4) {
    shown.resize(dot + 4);
  }
  // The date and its separator take 11 characters. A shorter text is returned whole, because
  // substr() throws when it starts past the end.
  return aDate || shown.size() < 11 ? shown : shown.substr(11);
}

std::string EventTable__Row(const report_event& aEvent,
                            const std::string& aThumb,
                            const event_rows& aRows) {
  data row;
  row.set("base", aRows.base_);
  row.set("dir", aEvent.dir_);
  row.set("dir_url", ReportUrl__Segment(aEvent.dir_));
  row.set("time", EventTable__Time(aEvent, aRows.dates_));
  row.set("lane", aEvent.lane_);
  row.set("plate", aEvent.plate_);
  row.set("class", std::to_string(aEvent.class_));
  row.set("axles", std::to_string(aEvent.axles_));
  row.set("layout", aEvent.layout_);
  row.set("gvw", std::to_string(aEvent.gvw_));
  row.set("speed", std::to_string(aEvent.speed_));
  std::string violations = aEvent.violations_;
  const std::optional<uint64_t>& most = aRows.max_gvw_;
  // Strictly over: with a limit of 40000, a weight of 40000 adds nothing and 40001 adds "over
  // 40000 kg", after ", " when there is other text.
  if (most && aEvent.gvw_ > static_cast<int64_t>(*most)) {
    violations += (violations.empty() ? "" : ", ") + std::string("over ") +
                  std::to_string(*most) + " kg";
  }
  row.set("violations", violations);
  // marked_ governs only this flag; the text of the violations is set either way.
  row.set("violation", data(aRows.marked_ && !violations.empty()));
  row.set("thumb", aThumb);
  return ReportRender__Text("event_row.mustache", row);
}

std::string EventTable__Head() {
  return ReportRender__Text("event_head.mustache", data());
}

}  // namespace Ostrel::Support::Orvim::Archive
