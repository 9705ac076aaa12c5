/*
 * Writes the index as one or more pages joined by a pager. Archived spans, days and failures are
 * three separate lists cut by the same window of rows, so the longest of them sets the number of
 * pages and a shorter one runs out on the later pages. The coverage is first clipped to the
 * report's window and sorted, because the span rows, the range of days and the seconds per day
 * rely on that order. The station, the totals, the last check and the charts go on the first page
 * only.
 */
#include "archive/report/index_page.h"

#include <algorithm>
#include <cstdio>

#include "archive/report/day_page.h"
#include "archive/report/day_state.h"
#include "archive/report/report_charts.h"
#include "archive/report/report_pages.h"
#include "archive/report/report_time.h"
#include "archive/report/report_url.h"
#include "archive/state/coverage.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;
using kainjow::mustache::list;
using orvim::archive::Span;

// The pages of the index: index.html, index-2.html, ...
const char kIndexStem[] = "index";

std::string _T_time(int64_t aSeconds) {
  return ReportTime__Utc(aSeconds, "%Y-%m-%d %H:%M:%S");
}

// The coverage of aState within [aFrom, aTo], in order.
std::vector<Span> _T_covered(const orvim::archive::ArchiveState& aState,
                             int64_t aFrom, int64_t aTo) {
  std::vector<Span> covered;
  for (const Span& span : aState.coverage()) {
    // Both ends of a span and of the window are inclusive. With a window of 150 to 300, the span
    // 100 to 200 becomes 150 to 200, one ending at 149 is dropped, and one ending at 150 keeps a
    // single second.
    if (span.last() < aFrom || span.first() > aTo) continue;
    Span clipped;
    clipped.set_first(std::max(span.first(), aFrom));
    clipped.set_last(std::min(span.last(), aTo));
    covered.push_back(clipped);
  }
  // In order, as the state keeps them, even when a hand changed it.
  std::sort(covered.begin(), covered.end(),
            [](const Span& aLeft, const Span& aRight) {
              return aLeft.first() < aRight.first();
            });
  return covered;
}

// How many rows the spans of aCovered and the holes between them take.
int64_t _T_span_rows(const std::vector<Span>& aCovered) {
  // Three spans have two holes between them, which makes five rows. No spans need their own case,
  // as the formula would give -1.
  return aCovered.empty() ? 0 : 2 * static_cast<int64_t>(aCovered.size()) - 1;
}

// The rows [aFrom, aTo) of the spans of aCovered and the holes between
// them, in order: a span at an even row, the hole after it at the next.
list _T_spans(const std::vector<Span>& aCovered, int64_t aFrom, int64_t aTo) {
  list spans;
  for (int64_t i = aFrom; i < aTo; ++i) {
    // Row 4 is the span at index 2, and row 3 is the hole between the spans at 1 and 2. Reading at
    // + 1 for a hole stays in range only while aTo does not pass _T_span_rows(), so callers must
    // clamp it.
    const size_t at = static_cast<size_t>(i / 2);
    data row;
    if (i % 2 == 1) {
      // A hole begins the second after one span ends and stops the second before the next begins:
      // spans ending at 200 and starting at 301 leave 201 to 300.
      row.set("from", _T_time(aCovered[at].last() + 1));
      row.set("to", _T_time(aCovered[at + 1].first() - 1));
      row.set("state", "none");
      row.set("shown", "never archived");
    } else {
      row.set("from", _T_time(aCovered[at].first()));
      row.set("to", _T_time(aCovered[at].last()));
      row.set("state", "full");
      row.set("shown", "archived");
    }
    spans.push_back(row);
  }
  return spans;
}

// How many seconds of the day aDay aCovered (in order) holds.
int64_t _T_seconds(const std::vector<Span>& aCovered, int64_t aDay) {
  const int64_t end = aDay + kDaySeconds - 1;
  // Finds the first span that ends on or after the day's start, without walking the earlier ones.
  // The search needs the ends of the spans in ascending order, which sorted spans that do not
  // overlap have.
  auto span = std::lower_bound(aCovered.begin(), aCovered.end(), aDay,
                               [](const Span& aSpan, int64_t aSecond) {
                                 return aSpan.last() < aSecond;
                               });
  int64_t seconds = 0;
  for (; span != aCovered.end() && span->first() <= end; ++span) {
    // Only the part inside the day counts, so a span running over midnight is shared between its
    // days. A span from 06:00:00 to 06:59:59 adds 3600, the + 1 being there because both ends are
    // inclusive.
    const int64_t first = std::max(span->first(), aDay);
    const int64_t last = std::min(span->last(), end);
    if (first <= last) seconds += last - first + 1;
  }
  return seconds;
}

// The first and the last day that the list of days shows: from the first
// covered or with events to the last; false when there is none.
bool _T_day_range(const std::vector<Span>& aCovered,
                  const std::vector<report_day>& aDays, int64_t* aFirst,
                  int64_t* aLast) {
  // The outputs are left untouched in this case, so the caller must give them values beforehand or
  // not use them.
  if (aCovered.empty() && aDays.empty()) return false;
  *aFirst = aDays.empty() ? INT64_MAX : aDays.front().day_;
  *aLast = aDays.empty() ? INT64_MIN : aDays.back().day_;
  // The range joins both sources: events on days 3 to 5 and coverage of days 1 to 4 give days 1 to
  // 5. Without events, INT64_MAX and INT64_MIN give way to the days of the coverage.
  if (!aCovered.empty()) {
    *aFirst = std::min(*aFirst, ReportTime__Day(aCovered.front().first()));
    *aLast = std::max(*aLast, ReportTime__Day(aCovered.back().last()));
  }
  return true;
}

// The rows [aFrom, aTo) of the list of days that begins at the day aFirst,
// a day a row: its events and what the archive knows of it (DayState__Of).
list _T_days(const std::vector<Span>& aCovered, const index_facts& aFacts,
             int64_t aFirst, int64_t aFrom, int64_t aTo) {
  const std::vector<report_day>& aDays = aFacts.days_;
  // A state without the field is passed on as no value, so that it is not taken for one pruned
  // through second 0.
  const std::optional<int64_t> prunedThrough =
      aFacts.state_.has_pruned_through()
          ? std::optional<int64_t>(aFacts.state_.pruned_through())
          : std::nullopt;
  list days;
  for (int64_t i = aFrom; i < aTo; ++i) {
    // The day follows from the row number alone, so a page can begin at any row without the ones
    // before it.
    const int64_t day = aFirst + i * kDaySeconds;
    const auto withEvents =
        std::lower_bound(aDays.begin(), aDays.end(), day,
                         [](const report_day& aDay, int64_t aStart) {
                           return aDay.day_ < aStart;
                         });
    // The search gives the first day with events that is not before this one. That may be a later
    // day or the end of the list, hence the test for equality; a day not in the list has 0 events.
    const int64_t events = withEvents != aDays.end() && withEvents->day_ == day
                               ? withEvents->events_
                               : 0;
    const int64_t covered = _T_seconds(aCovered, day);
    data row;
    row.set("date", DayPage__Date(day));
    row.set("events", std::to_string(events));
    // Only a day with events gets a link, to the first of its pages.
    if (events > 0) {
      row.set("href", ReportUrl__Segment(DayPage__Names(day, events)[0]));
    }
    // The events and the covered seconds are passed separately, since a day with no events may
    // still have been archived.
    const day_state state = DayState__Of(day, events, covered, prunedThrough,
                                         ReportTime__Day(aFacts.now_));
    row.set("state", state.state_);
    row.set("shown", state.shown_);
    days.push_back(row);
  }
  return days;
}

// The charts of the last kIndexChartDays days of aDays.
data _T_charts(const catalog_db& aDb, const report_options& aOptions,
               const std::vector<report_day>& aDays) {
  // The count is of days with events, not calendar days, so the charts may reach further back than
  // kIndexChartDays days. Of 40 such days, those at indexes 10 to 39 are taken. aDays must not be
  // empty, or front() and back() below would be undefined.
  const size_t count = std::min(aDays.size(), kIndexChartDays);
  std::vector<int64_t> days;
  for (size_t i = aDays.size() - count; i < aDays.size(); ++i) {
    days.push_back(aDays[i].day_);
  }
  // The first and last day may lie only partly in the report's window, so the range is cut to it
  // and the charts leave out events beyond it.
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
  // Five decimals place a latitude to about a metre. snprintf() cuts a text too long for the
  // buffer instead of writing past it.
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

// The last check of the archive's files that aState records, in the words
// of verify's summary line.
data _T_check(const orvim::archive::ArchiveState& aState) {
  data check;
  // A plain false, rather than an object with empty counts, makes a mustache section on "check" be
  // skipped and its inverted section be shown.
  if (!aState.has_last_verify()) return data(false);
  const orvim::archive::VerifyOutcome& last = aState.last_verify();
  check.set("at", _T_time(last.ended()));
  check.set("ok", data(last.ok()));
  check.set("counts", "events:" + std::to_string(last.events()) +
                          " intact:" + std::to_string(last.intact()) +
                          " damaged:" + std::to_string(last.damaged()) +
                          " incomplete:" + std::to_string(last.incomplete()) +
                          " absent:" + std::to_string(last.absent()) +
                          " norecord:" + std::to_string(last.norecord()) +
                          " catalog:" + std::to_string(last.catalog()));
  return check;
}

// What the first page shows above and below the lists: the station, its
// events, its violations, the last check of its files and the charts.
data _T_top(const index_facts& aFacts, const report_station& aStation) {
  data top;
  if (aStation.found_) top.set("station", _T_station(aStation));
  const report_extent extent = ReportCatalog__Extent(
      aFacts.db_, aFacts.options_.from_, aFacts.options_.to_);
  top.set("events", std::to_string(extent.events_));
  // The first and last times are set whatever the count is; this flag tells whether there are
  // events for them to describe.
  top.set("any", data(extent.events_ > 0));
  top.set("first", _T_time(extent.first_));
  top.set("last", _T_time(extent.last_));
  top.set("violations", std::to_string(aFacts.violations_));
  top.set("check", _T_check(aFacts.state_));
  // _T_charts() needs at least one day, so this test has to stay before the call.
  if (!aFacts.days_.empty()) {
    top.set("charts", _T_charts(aFacts.db_, aFacts.options_, aFacts.days_));
  }
  return top;
}

}  // namespace

void IndexPage__Write(const index_facts& aFacts, const report_site& aSite) {
  const std::vector<Span> covered =
      _T_covered(aFacts.state_, aFacts.options_.from_, aFacts.options_.to_);
  const int64_t spanRows = _T_span_rows(covered);
  int64_t firstDay = 0;
  int64_t lastDay = 0;
  int64_t dayRows = 0;
  if (_T_day_range(covered, aFacts.days_, &firstDay, &lastDay)) {
    // Both days are included, hence the + 1: a range that begins and ends on the same day has one
    // row.
    dayRows = (lastDay - firstDay) / kDaySeconds + 1;
  }
  const int64_t failureRows = static_cast<int64_t>(aFacts.failures_.size());
  // One list of names serves all three lists. If a page held 100 rows, 250 days beside 5 span rows
  // would need three pages.
  const std::vector<std::string> names = ReportPages__Names(
      kIndexStem,
      std::max({ReportPages__Count(spanRows), ReportPages__Count(dayRows),
                ReportPages__Count(failureRows)}));
  const report_station station = ReportCatalog__Station(aFacts.db_);
  const std::string title = station.found_ ? station.name_ : "Archive";
  for (int64_t page = 1; page <= static_cast<int64_t>(names.size()); ++page) {
    const int64_t from = (page - 1) * kPageRows;
    data view;
    view.set("pager", ReportPages__Pager(names, page, "Pages of this list"));
    view.set("pager_below",
             ReportPages__Pager(names, page, "Pages of this list, below"));
    // Both ends are clamped to the length of the list, so one that ended on an earlier page gives
    // an empty range: with 5 rows and a page starting at row 100, the range is [5, 5).
    view.set("spans", _T_spans(covered, std::min(from, spanRows),
                               std::min(from + kPageRows, spanRows)));
    view.set("covered", data(spanRows > 0));
    view.set("days", _T_days(covered, aFacts, firstDay, std::min(from, dayRows),
                             std::min(from + kPageRows, dayRows)));
    // Past the last failure the key is left unset and no table is made, while the spans and days
    // are set on each page, even when empty.
    if (from < failureRows) {
      view.set("failures",
               ReportFailures__Table(
                   aFacts.failures_, static_cast<size_t>(from),
                   static_cast<size_t>(std::min(from + kPageRows, failureRows)),
                   true, "Events that failed and are not archived"));
    }
    if (page == 1) {
      view.set("top", _T_top(aFacts, station));
    }
    aSite.page(report_folder::kTop, names[static_cast<size_t>(page - 1)],
               page == 1 ? title : title + ", page " + std::to_string(page),
               "index.mustache", view);
  }
  // This comes after the loop and is given the names just written; an exception from a page above
  // leaves it undone.
  ReportPages__Forget(aSite, report_folder::kTop, kIndexStem, names);
}

}  // namespace Ostrel::Support::Orvim::Archive
