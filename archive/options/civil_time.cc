// Built as C++20, for the calendar types of <chrono>; its header needs none.
#include "archive/options/civil_time.h"

#include <chrono>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Nothing is checked here: a date such as 30 February is kept as given, and the callers that do
// arithmetic rely on it being valid.
std::chrono::year_month_day _T_date(const civil_time& aTime) {
  return {std::chrono::year(aTime.year_), std::chrono::month(aTime.month_),
          std::chrono::day(aTime.day_)};
}

}  // namespace

bool CivilTime__ValidDate(const civil_time& aTime) {
  return _T_date(aTime).ok();
}

civil_time CivilTime__NextDay(const civil_time& aTime) {
  // The sum is made on a count of days, which carries over month and year ends: 2023-12-31 becomes
  // 2024-01-01.
  const std::chrono::year_month_day next{std::chrono::sys_days(_T_date(aTime)) +
                                         std::chrono::days(1)};
  return {static_cast<int>(next.year()), static_cast<unsigned>(next.month()),
          static_cast<unsigned>(next.day()), 0};
}

// The offset is taken away because clocks east of UTC run ahead: 01:00 on 1970-01-01 at offset
// 3600 is instant 0.
int64_t CivilTime__UtcSeconds(const civil_time& aTime, int64_t aOffset) {
  const std::chrono::sys_seconds instant =
      std::chrono::sys_days(_T_date(aTime)) +
      std::chrono::seconds(aTime.second_of_day_ - aOffset);
  return static_cast<int64_t>(instant.time_since_epoch().count());
}

int64_t utc_zone::seconds(const civil_time& aTime) const {
  return CivilTime__UtcSeconds(aTime, 0);
}

}  // namespace Ostrel::Support::Orvim::Archive
