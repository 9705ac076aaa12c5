// A date and time of the calendar as people write them, without a zone, and
// the one interface that turns one into an instant: a zone. Every command
// that reads a time written without an offset asks a zone, so that which
// zone is meant is decided in one place. The calendar's arithmetic is
// std::chrono's (year_month_day, sys_days), kept inside civil_time.cc.
#ifndef ORVIM_ARCHIVE_OPTIONS_CIVIL_TIME_H_
#define ORVIM_ARCHIVE_OPTIONS_CIVIL_TIME_H_

#include <cstdint>

namespace Ostrel::Support::Orvim::Archive {

// A date of the proleptic Gregorian calendar and a second of that day.
struct civil_time {
  int year_ = 1970;
  unsigned month_ = 1;         // 1 to 12
  unsigned day_ = 1;           // 1 to the month's last
  int64_t second_of_day_ = 0;  // 0 to 86399
};

// True when the date of aTime is one that the calendar has (29 February in
// leap years only).
bool CivilTime__ValidDate(const civil_time& aTime);

// The first second of the day after aTime's, whose date must be valid.
civil_time CivilTime__NextDay(const civil_time& aTime);

// The seconds since the Unix epoch of aTime, whose date must be valid, read
// at aOffset seconds east of UTC.
int64_t CivilTime__UtcSeconds(const civil_time& aTime, int64_t aOffset);

// A time zone: what instant a civil time names there. Implementations are
// immutable and may be shared between threads.
class time_zone_like {
 public:
  virtual ~time_zone_like() = default;

  // The seconds since the Unix epoch of the first instant that aTime, with
  // a valid date, names in this zone.
  virtual int64_t seconds(const civil_time& aTime) const = 0;
};

// Coordinated Universal Time: a civil time names the instant that it reads.
class utc_zone : public time_zone_like {
 public:
  int64_t seconds(const civil_time& aTime) const override;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_OPTIONS_CIVIL_TIME_H_
