/*
 * Formats epoch seconds as UTC text and finds the midnight that starts their day.
 */
#include "archive/report/report_time.h"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace Ostrel::Support::Orvim::Archive {

const char kReportZone[] = "UTC";

std::string ReportTime__Utc(int64_t aSeconds, const char* aFormat) {
  const time_t time = static_cast<time_t>(aSeconds);
  struct tm parts;
  gmtime_r(&time, &parts);
  std::ostringstream text;
  text << std::put_time(&parts, aFormat);
  return text.str();
}

int64_t ReportTime__Day(int64_t aSeconds) {
  // Division truncates toward zero, so times before 1970 need a step back: -1 gives 0, then
  // -86400.
  const int64_t day = aSeconds / kDaySeconds * kDaySeconds;
  return day > aSeconds ? day - kDaySeconds : day;
}

}  // namespace Ostrel::Support::Orvim::Archive
