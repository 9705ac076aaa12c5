#include "archive/report/violations_page.h"

#include "archive/report/event_table.h"

namespace Ostrel::Support::Orvim::Archive {

using kainjow::mustache::data;

int64_t ViolationsPage__Write(const catalog_db& aDb,
                              const report_options& aOptions,
                              const report_events& aEvents,
                              const report_site& aSite) {
  std::string rows;
  int64_t count = 0;
  const event_rows shown = {aOptions.max_gvw_, "", true, false};
  ReportCatalog__Violations(aDb, aOptions.from_, aOptions.to_,
                            aOptions.max_gvw_, [&](report_event&& aEvent) {
                              rows += EventTable__Row(
                                  aEvent, aEvents.picture(aEvent), shown);
                              ++count;
                            });
  data view;
  view.set("count", std::to_string(count));
  view.set("any", data(count > 0));
  if (aOptions.max_gvw_) {
    view.set("max_gvw", std::to_string(*aOptions.max_gvw_));
  }
  view.set("head", EventTable__Head());
  view.set("rows", rows);
  aSite.page(report_folder::kTop, "violations.html", "Violations",
             "violations.mustache", view);
  return count;
}

}  // namespace Ostrel::Support::Orvim::Archive
