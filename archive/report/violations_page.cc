/*
 * Streams the matching events from the catalog into HTML rows and cuts them into numbered pages
 * while they arrive, so at most one page of rows is held. The catalog query calls back for each
 * event. The callback grows the shared rows and count, and publish turns them into a page, empties
 * rows and moves page on. What is left after the query goes out in the closing loop.
 */
#include "archive/report/violations_page.h"

#include "archive/report/event_table.h"
#include "archive/report/report_pages.h"

namespace Ostrel::Support::Orvim::Archive {

using kainjow::mustache::data;

namespace {

const char kStem[] = "violations";

}  // namespace

int64_t ViolationsPage__Write(const catalog_db& aDb,
                              const report_options& aOptions,
                              const report_events& aEvents,
                              const report_site& aSite) {
  // Counted before the first row is read, because even page 1 shows the total and a pager over all
  // the page names.
  const int64_t total = ReportCatalog__ViolationCount(
      aDb, aOptions.from_, aOptions.to_, aOptions.max_gvw_);
  const std::vector<std::string> names =
      ReportPages__Names(kStem, ReportPages__Count(total));
  const int64_t pages = static_cast<int64_t>(names.size());
  const event_rows shown = {aOptions.max_gvw_, "", true, false};
  const std::string head = EventTable__Head();
  std::string rows;
  int64_t count = 0;
  int64_t page = 1;
  // The page of the rows since the last one, which ends at the count-th.
  const auto publish = [&]() {
    data view;
    view.set("count", std::to_string(total));
    view.set("any", data(!rows.empty()));
    if (aOptions.max_gvw_) {
      view.set("max_gvw", std::to_string(*aOptions.max_gvw_));
    }
    view.set("paged", data(pages > 1));
    view.set("pager", ReportPages__Pager(names, page, "Pages of violations"));
    view.set("pager_below",
             ReportPages__Pager(names, page, "Pages of violations, below"));
    // With kPageRows at 100, page 3 would start at (3 - 1) * 100 + 1 = 201.
    view.set("first", std::to_string((page - 1) * kPageRows + 1));
    view.set("last", std::to_string(count));
    view.set("head", head);
    view.set("rows", rows);
    aSite.page(
        report_folder::kTop, names[static_cast<size_t>(page - 1)],
        page == 1 ? "Violations" : "Violations, page " + std::to_string(page),
        "violations.mustache", view);
    rows.clear();
    ++page;
  };
  ReportCatalog__Violations(aDb, aOptions.from_, aOptions.to_,
                            aOptions.max_gvw_, [&](report_event&& aEvent) {
                              rows += EventTable__Row(
                                  aEvent, aEvents.picture(aEvent), shown);
                              ++count;
                              // The last page is never published here: it waits for the closing
                              // loop, so a total that is an exact multiple of kPageRows leaves no
                              // empty page behind it.
                              if (count % kPageRows == 0 && page < pages) {
                                publish();
                              }
                            });
  while (page <= pages) publish();
  ReportPages__Forget(aSite, report_folder::kTop, kStem, names);
  return count;
}

}  // namespace Ostrel::Support::Orvim::Archive
