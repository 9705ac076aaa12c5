#include "archive/report/day_page.h"

#include <algorithm>

#include "archive/progress/progress.h"
#include "archive/report/event_table.h"
#include "archive/report/report_charts.h"
#include "archive/report/report_parallel.h"
#include "archive/report/report_time.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;

// The charts of the events of [aFrom, aTo], all of one day.
data _T_charts(const catalog_db& aDb, int64_t aDay, int64_t aFrom,
               int64_t aTo) {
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

void DayPage__Write(const catalog_db& aDb, const report_options& aOptions,
                    int64_t aDay, int64_t aEvents,
                    const std::vector<report_failure>& aFailures,
                    report_events& aMakers, const report_site& aSite,
                    std::set<std::string>* aListed) {
  const int64_t from = std::max(aDay, aOptions.from_);
  const int64_t to = std::min(aDay + kDaySeconds - 1, aOptions.to_);
  const std::vector<std::string> names = DayPage__Names(aDay, aEvents);
  const int64_t pages = static_cast<int64_t>(names.size());
  const std::string date = DayPage__Date(aDay);
  const std::string head = EventTable__Head();
  int64_t page = 1;
  int64_t listed = 0;
  std::vector<report_event> batch;
  // The thumbnails and sheets of the batch's events, on every core, then
  // the page that lists them.
  const auto publish = [&]() {
    std::vector<std::string> thumbs(batch.size());
    ReportParallel__Each(batch.size(), [&](size_t aIndex) {
      thumbs[aIndex] = aMakers.make(batch[aIndex]);
    });
    std::string rows;
    for (size_t i = 0; i < batch.size(); ++i) {
      rows += EventTable__Row(batch[i], thumbs[i],
                              {aOptions.max_gvw_, "../", false, true});
      aListed->insert(batch[i].dir_);
    }
    data view;
    view.set("pager", ReportPages__Pager(names, page, "Pages of this day"));
    if (page == 1) {
      view.set("charts", _T_charts(aDb, aDay, from, to));
      if (!aFailures.empty()) {
        view.set("failures", ReportFailures__Table(
                                 aFailures, 0, aFailures.size(), false,
                                 "Events of this day that are not archived"));
      }
    }
    view.set("first", std::to_string((page - 1) * kPageRows + 1));
    view.set("last", std::to_string(listed));
    view.set("total", std::to_string(aEvents));
    view.set("head", head);
    view.set("rows", rows);
    aSite.page(report_folder::kDays, names[static_cast<size_t>(page - 1)],
               page == 1 ? date : date + ", page " + std::to_string(page),
               "day.mustache", view);
    Progress__Advance(batch.size());
    batch.clear();
    ++page;
  };
  ReportCatalog__Events(aDb, from, to, [&](report_event&& aEvent) {
    batch.push_back(std::move(aEvent));
    ++listed;
    if (listed % kPageRows == 0 && page < pages) publish();
  });
  publish();
}

}  // namespace Ostrel::Support::Orvim::Archive
