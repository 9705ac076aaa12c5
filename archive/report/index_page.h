// index.html, the station's page: who the station is, what the archive
// covers day by day (a day never archived looks different from a day
// archived without traffic), and charts of the last 30 days with events.
#ifndef ORVIM_ARCHIVE_REPORT_INDEX_PAGE_H_
#define ORVIM_ARCHIVE_REPORT_INDEX_PAGE_H_

#include <cstdint>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/report/report_catalog.h"
#include "archive/report/report_failures.h"
#include "archive/report/report_options.h"
#include "archive/report/report_site.h"
#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// How many of the last days with events the index's charts show.
constexpr size_t kIndexChartDays = 30;

// What the index shows.
struct index_facts {
  const catalog_db& db_;
  const report_options& options_;
  const std::vector<report_day>& days_;  // the days with events, in order
  const orvim::archive::ArchiveState& state_;
  const std::vector<report_failure>& failures_;  // of the window, in order
  int64_t now_;                                  // its day is in progress
  int64_t violations_;
};

// Writes index.html. Throws file_error or internal_error (logged) when it
// cannot.
void IndexPage__Write(const index_facts& aFacts, const report_site& aSite);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_INDEX_PAGE_H_
