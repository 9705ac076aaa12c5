// violations.html: every event that the station marked with a violation,
// or that weighs more than the report's max-gvw= when one is given, the
// newest first, each with its thumbnail and a link to its sheet.
#ifndef ORVIM_ARCHIVE_REPORT_VIOLATIONS_PAGE_H_
#define ORVIM_ARCHIVE_REPORT_VIOLATIONS_PAGE_H_

#include <cstdint>

#include "archive/catalog/catalog_db.h"
#include "archive/report/report_events.h"
#include "archive/report/report_options.h"

namespace Ostrel::Support::Orvim::Archive {

// Writes violations.html and returns how many events it lists. Throws
// file_error or internal_error (logged) when it cannot.
int64_t ViolationsPage__Write(const catalog_db& aDb,
                              const report_options& aOptions,
                              const report_events& aEvents,
                              const report_site& aSite);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_VIOLATIONS_PAGE_H_
