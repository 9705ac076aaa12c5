#include "archive/report/violations_page.h"

#include "archive/report/event_table.h"

namespace Ostrel::Support::Orvim::Archive {

using kainjow::mustache::data;
using kainjow::mustache::list;

int64_t ViolationsPage__Write(const catalog_db& aDb,
                              const report_options& aOptions,
                              report_thumbs& aThumbs,
                              const report_site& aSite) {
  list rows;
  int64_t count = 0;
  ReportCatalog__Violations(
      aDb, aOptions.from_, aOptions.to_, aOptions.max_gvw_,
      [&](report_event&& aEvent) {
        rows.push_back(
            EventTable__Row(aEvent, aThumbs.path(aEvent), aOptions.max_gvw_));
        ++count;
      });
  data view;
  view.set("count", std::to_string(count));
  view.set("any", data(count > 0));
  if (aOptions.max_gvw_) {
    view.set("max_gvw", std::to_string(*aOptions.max_gvw_));
  }
  view.set("events", rows);
  EventTable__Partials(&view);
  aSite.page(report_folder::kTop, "violations.html", "Violations",
             "violations.mustache", view);
  return count;
}

}  // namespace Ostrel::Support::Orvim::Archive
