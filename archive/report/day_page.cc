/*
 * Builds the pages of a day in one pass over its events in the catalog. Events gather in a batch;
 * when the batch fills a page and another event arrives, its thumbnails and sheets are made in
 * parallel, then the page that lists them is written. The event before a batch and the one after
 * it are carried across pages and, through day_neighbours, across days, so the neighbours must be
 * worked out before a day is written. One window of seconds, clipped to the report's options,
 * bounds the events, the charts and the neighbouring events alike.
 */
#include "archive/report/day_page.h"

#include <algorithm>
#include <utility>

#include "archive/progress/progress.h"
#include "archive/report/event_table.h"
#include "archive/report/report_charts.h"
#include "archive/report/report_parallel.h"
#include "archive/report/report_render.h"
#include "archive/report/report_time.h"
#include "archive/report/report_url.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;

// The seconds of the day aDay that aOptions selects, [*aFrom, *aTo].
void _T_window(const report_options& aOptions, int64_t aDay, int64_t* aFrom,
               int64_t* aTo) {
  *aFrom = std::max(aDay, aOptions.from_);
  *aTo = std::min(aDay + kDaySeconds - 1, aOptions.to_);
}

// The last (or first, when not aLast) event of the day aDay.
std::string _T_edge(const catalog_db& aDb, const report_options& aOptions,
                    int64_t aDay, bool aLast) {
  // The window is clipped to the report's options, so an event of that day that lies outside them
  // is not picked as a neighbour.
  int64_t from = 0;
  int64_t to = 0;
  _T_window(aOptions, aDay, &from, &to);
  return ReportCatalog__EdgeDir(aDb, from, to, aLast);
}

// The links of a day's page to the days before and after it, labelled
// aLabel (pages/day_nav.mustache).
std::string _T_day_nav(const day_neighbours& aNeighbours,
                       const std::string& aLabel) {
  data nav;
  nav.set("label", aLabel);
  for (const auto& [key, date] : {std::pair{"before", aNeighbours.before_day_},
                                  std::pair{"after", aNeighbours.after_day_}}) {
    // The first and last days of the report lack a date on one side; that key stays unset, so the
    // template has no link to draw there.
    if (date.empty()) continue;
    data day;
    day.set("date", date);
    day.set("href", ReportUrl__Segment(date + ".html"));
    nav.set(key, day);
  }
  return ReportRender__Text("day_nav.mustache", nav);
}

// The charts of the events of [aFrom, aTo], all of one day.
data _T_charts(const catalog_db& aDb, int64_t aDay, int64_t aFrom,
               int64_t aTo) {
  // All three counts take the window of the day, not the rows of one page, so the charts also
  // cover the events that later pages list.
  data charts;
  charts.set("hour", ChartBlock__Html(ReportCharts__HourLane(
                         aDay, ReportCatalog__Count(aDb, figure_key::kHour,
                                                    true, aFrom, aTo))));
  charts.set("speed",
             ChartBlock__Html(ReportCharts__Speeds(ReportCatalog__Count(
                 aDb, figure_key::kSpeed, false, aFrom, aTo))));
  charts.set("gvw", ChartBlock__Html(ReportCharts__Weights(ReportCatalog__Count(
                        aDb, figure_key::kGvw, false, aFrom, aTo))));
  return charts;
}

}  // namespace

std::string DayPage__Date(int64_t aDay) {
  return ReportTime__Utc(aDay, "%Y-%m-%d");
}

std::vector<std::string> DayPage__Names(int64_t aDay, int64_t aEvents) {
  return ReportPages__Names(DayPage__Date(aDay), ReportPages__Count(aEvents));
}

day_neighbours DayPage__Neighbours(const catalog_db& aDb,
                                   const report_options& aOptions,
                                   const std::vector<report_day>& aDays,
                                   size_t aIndex) {
  day_neighbours neighbours;
  if (aIndex > 0) {
    const int64_t day = aDays[aIndex - 1].day_;
    neighbours.before_day_ = DayPage__Date(day);
    neighbours.before_event_ = _T_edge(aDb, aOptions, day, true);
  }
  // Adding to aIndex, rather than taking 1 from the size, keeps an empty aDays from wrapping round
  // to a huge unsigned bound.
  if (aIndex + 1 < aDays.size()) {
    const int64_t day = aDays[aIndex + 1].day_;
    neighbours.after_day_ = DayPage__Date(day);
    neighbours.after_event_ = _T_edge(aDb, aOptions, day, false);
  }
  return neighbours;
}

// With neighbours on both sides the text reads 2025-12-15<A|B>2025-12-17, where A and B stand for
// event directories; with none it is <|>. The separators are kept, so the parts stay apart when
// some are empty.
std::string DayPage__NeighboursText(const day_neighbours& aNeighbours) {
  return aNeighbours.before_day_ + "<" + aNeighbours.before_event_ + "|" +
         aNeighbours.after_event_ + ">" + aNeighbours.after_day_;
}

void DayPage__Write(const catalog_db& aDb, const report_options& aOptions,
                    int64_t aDay, int64_t aEvents,
                    const day_neighbours& aNeighbours,
                    const std::vector<report_failure>& aFailures,
                    report_events& aMakers, const report_site& aSite,
                    std::set<std::string>* aListed) {
  int64_t from = 0;
  int64_t to = 0;
  _T_window(aOptions, aDay, &from, &to);
  const std::vector<std::string> names = DayPage__Names(aDay, aEvents);
  const int64_t pages = static_cast<int64_t>(names.size());
  const std::string date = DayPage__Date(aDay);
  const std::string head = EventTable__Head();
  const std::string days = _T_day_nav(aNeighbours, "Days");
  const std::string daysBelow = _T_day_nav(aNeighbours, "Days, below");
  int64_t page = 1;
  int64_t listed = 0;
  // The event before the batch's first.
  std::string before = aNeighbours.before_event_;
  std::vector<report_event> batch;
  // The thumbnails and sheets of the batch's events, on every core, then
  // the page that lists them; aAfter is the event after the batch's last.
  const auto publish = [&](const std::string& aAfter) {
    const std::string& name = names[static_cast<size_t>(page - 1)];
    std::vector<std::string> thumbs(batch.size());
    // Calls may run at the same time: each writes only its own slot of thumbs, and batch and
    // before must stay unchanged until all are done. In a batch of A, B and C, the sheet of B
    // leads to A and C, that of A to before, and that of C to aAfter.
    ReportParallel__Each(batch.size(), [&](size_t aIndex) {
      const sheet_links links = {
          name, aIndex == 0 ? before : batch[aIndex - 1].dir_,
          aIndex + 1 < batch.size() ? batch[aIndex + 1].dir_ : aAfter};
      thumbs[aIndex] = aMakers.make(batch[aIndex], links);
    });
    std::string rows;
    for (size_t i = 0; i < batch.size(); ++i) {
      rows += EventTable__Row(batch[i], thumbs[i],
                              {aOptions.max_gvw_, "../", false, true});
      aListed->insert(batch[i].dir_);
    }
    data view;
    view.set("days", days);
    view.set("days_below", daysBelow);
    view.set("pager", ReportPages__Pager(names, page, "Pages of this day"));
    view.set("pager_below",
             ReportPages__Pager(names, page, "Pages of this day, below"));
    if (page == 1) {
      view.set("charts", _T_charts(aDb, aDay, from, to));
      if (!aFailures.empty()) {
        view.set("failures", ReportFailures__Table(
                                 aFailures, 0, aFailures.size(), false,
                                 "Events of this day that are not archived"));
      }
    }
    view.set("first", std::to_string((page - 1) * kPageRows + 1));
    // The count includes the whole batch but not the event that set off publish, which is counted
    // only after publish returns. A full first page thus shows 1 to kPageRows.
    view.set("last", std::to_string(listed));
    view.set("total", std::to_string(aEvents));
    view.set("head", head);
    view.set("rows", rows);
    aSite.page(report_folder::kDays, name,
               page == 1 ? date : date + ", page " + std::to_string(page),
               "day.mustache", view);
    Progress__Advance(batch.size());
    // Must come before the clear: the first sheet of the next page links back to this event.
    if (!batch.empty()) before = batch.back().dir_;
    batch.clear();
    ++page;
  };
  ReportCatalog__Events(aDb, from, to, [&](report_event&& aEvent) {
    // A full batch waits for the next event, because its last sheet links to that event. On the
    // last page the batch just grows, so page never runs past the end of names. With two pages,
    // event kPageRows + 1 publishes page 1.
    if (static_cast<int64_t>(batch.size()) == kPageRows && page < pages) {
      publish(aEvent.dir_);
    }
    batch.push_back(std::move(aEvent));
    ++listed;
  });
  // The last batch has no further event to set it off, so it goes out here, linked to the first
  // event of the next day.
  publish(aNeighbours.after_event_);
}

}  // namespace Ostrel::Support::Orvim::Archive
