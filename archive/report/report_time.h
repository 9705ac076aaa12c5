// Times as the report shows them: always in UTC, as the catalog's groups
// and "orvim-archive stats" cut them.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_TIME_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_TIME_H_

#include <cstdint>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The name of the zone the report's times are in: the one place that
// names it.
extern const char kReportZone[];

// The seconds in a day.
constexpr int64_t kDaySeconds = 86400;

// aSeconds since the epoch in UTC, formatted by strftime's aFormat.
std::string ReportTime__Utc(int64_t aSeconds, const char* aFormat);

// The first second of the UTC day that holds aSeconds.
int64_t ReportTime__Day(int64_t aSeconds);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_TIME_H_
