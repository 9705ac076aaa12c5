#include "archive/report/index_page.h"

#include <algorithm>
#include <cstdio>

#include "archive/report/day_page.h"
#include "archive/report/report_charts.h"
#include "archive/report/report_time.h"
#include "archive/report/report_url.h"
#include "archive/state/coverage.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;
using kainjow::mustache::list;
using orvim::archive::Span;

std::string _T_time(int64_t aSeconds) {
  return ReportTime__Utc(aSeconds, "%Y-%m-%d %H:%M:%S");
}

// The coverage of aState within [aFrom, aTo], in order.
std::vector<Span> _T_covered(const orvim::archive::ArchiveState& aState,
                             int64_t aFrom, int64_t aTo) {
  std::vector<Span> covered;
  for (const Span& span : aState.coverage()) {
    if (span.last() < aFrom || span.first() > aTo) continue;
    Span clipped;
    clipped.set_first(std::max(span.first(), aFrom));
    clipped.set_last(std::min(span.last(), aTo));
    covered.push_back(clipped);
  }
  return covered;
}

// The spans of aCovered and the holes between them, in order.
list _T_spans(const std::vector<Span>& aCovered) {
  list spans;
  for (size_t i = 0; i < aCovered.size(); ++i) {
    if (i > 0) {
      data hole;
      hole.set("from", _T_time(aCovered[i - 1].last() + 1));
      hole.set("to", _T_time(aCovered[i].first() - 1));
      hole.set("state", "none");
      hole.set("shown", "never archived");
      spans.push_back(hole);
    }
    data span;
    span.set("from", _T_time(aCovered[i].first()));
    span.set("to", _T_time(aCovered[i].last()));
    span.set("state", "full");
    span.set("shown", "archived");
    spans.push_back(span);
  }
  return spans;
}

// How many seconds of the day aDay aCovered holds.
int64_t _T_seconds(const std::vector<Span>& aCovered, int64_t aDay) {
  int64_t seconds = 0;
  for (const Span& span : aCovered) {
    const int64_t first = std::max(span.first(), aDay);
    const int64_t last = std::min(span.last(), aDay + kDaySeconds - 1);
    if (first <= last) seconds += last - first + 1;
  }
  return seconds;
}

// Every day from the first covered or with events to the last, with its
// events and what the archive covers of it.
list _T_days(const std::vector<Span>& aCovered,
             const std::vector<report_day>& aDays) {
  list days;
  if (aCovered.empty() && aDays.empty()) return days;
  int64_t first = aDays.empty() ? INT64_MAX : aDays.front().day_;
  int64_t last = aDays.empty() ? INT64_MIN : aDays.back().day_;
  if (!aCovered.empty()) {
    first = std::min(first, ReportTime__Day(aCovered.front().first()));
    last = std::max(last, ReportTime__Day(aCovered.back().last()));
  }
  auto withEvents = aDays.begin();
  for (int64_t day = first; day <= last; day += kDaySeconds) {
    int64_t events = 0;
    if (withEvents != aDays.end() && withEvents->day_ == day) {
      events = withEvents->events_;
      ++withEvents;
    }
    const int64_t covered = _T_seconds(aCovered, day);
    data row;
    row.set("date", DayPage__Date(day));
    row.set("events", std::to_string(events));
    if (events > 0) {
      row.set("href", ReportUrl__Segment(DayPage__Names(day, events)[0]));
    }
    const char* state = "part";
    const char* shown = "partly archived";
    if (covered == kDaySeconds) {
      state = events > 0 ? "full" : "quiet";
      shown = events > 0 ? "archived" : "archived, no traffic";
    } else if (covered == 0) {
      state = "none";
      shown = events > 0 ? "events kept, not covered" : "never archived";
    }
    row.set("state", state);
    row.set("shown", shown);
    days.push_back(row);
  }
  return days;
}

// The charts of the last kIndexChartDays days of aDays.
data _T_charts(const catalog_db& aDb, const report_options& aOptions,
               const std::vector<report_day>& aDays) {
  const size_t count = std::min(aDays.size(), kIndexChartDays);
  std::vector<int64_t> days;
  for (size_t i = aDays.size() - count; i < aDays.size(); ++i) {
    days.push_back(aDays[i].day_);
  }
  const int64_t from = std::max(days.front(), aOptions.from_);
  const int64_t to = std::min(days.back() + kDaySeconds - 1, aOptions.to_);
  data charts;
  charts.set("count", std::to_string(count));
  charts.set(
      "day_lane",
      ChartBlock__Html(ReportCharts__DayLane(
          days, ReportCatalog__Count(aDb, figure_key::kDay, true, from, to))));
  charts.set("classes",
             ChartBlock__Html(ReportCharts__Classes(ReportCatalog__Count(
                 aDb, figure_key::kClass, false, from, to))));
  charts.set("gvw", ChartBlock__Html(ReportCharts__Weights(ReportCatalog__Count(
                        aDb, figure_key::kGvw, false, from, to))));
  return charts;
}

std::string _T_degrees(double aValue) {
  char text[32];
  snprintf(text, sizeof(text), "%.5f", aValue);
  return text;
}

data _T_station(const report_station& aStation) {
  data station;
  station.set("name", aStation.name_);
  station.set("road", aStation.road_);
  station.set("latitude", _T_degrees(aStation.latitude_));
  station.set("longitude", _T_degrees(aStation.longitude_));
  station.set("uuid", aStation.uuid_);
  station.set("vendor", aStation.vendor_);
  station.set("version", aStation.version_);
  list lanes;
  for (const report_lane& lane : aStation.lanes_) {
    data row;
    row.set("index", lane.index_);
    row.set("name", lane.name_);
    row.set("direction", lane.direction_);
    row.set("description", lane.description_);
    lanes.push_back(row);
  }
  station.set("lanes", lanes);
  return station;
}

}  // namespace

void IndexPage__Write(const index_facts& aFacts, const report_site& aSite) {
  data view;
  const report_station station = ReportCatalog__Station(aFacts.db_);
  if (station.found_) view.set("station", _T_station(station));
  const report_extent extent = ReportCatalog__Extent(
      aFacts.db_, aFacts.options_.from_, aFacts.options_.to_);
  view.set("events", std::to_string(extent.events_));
  view.set("any", data(extent.events_ > 0));
  view.set("first", _T_time(extent.first_));
  view.set("last", _T_time(extent.last_));
  view.set("violations", std::to_string(aFacts.violations_));
  const std::vector<Span> covered =
      _T_covered(aFacts.state_, aFacts.options_.from_, aFacts.options_.to_);
  view.set("spans", _T_spans(covered));
  view.set("days", _T_days(covered, aFacts.days_));
  if (!aFacts.days_.empty()) {
    view.set("charts", _T_charts(aFacts.db_, aFacts.options_, aFacts.days_));
  }
  aSite.page(report_folder::kTop, "index.html",
             station.found_ ? station.name_ : "Archive", "index.mustache",
             view);
}

}  // namespace Ostrel::Support::Orvim::Archive
