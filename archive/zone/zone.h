// The time zone that the archive cuts its days and hours in: UTC, or a
// zone of the system's tz database (Debian's tzdata, under TZDIR or
// /usr/share/zoneinfo) by its IANA name, such as "Europe/Prague". The C
// library reads the zone's offsets and daylight-saving rules from there;
// nothing here knows an offset of its own.
//
// The zone is the process's: Zone__Use sets it once, before any thread
// starts. Everything else is thread-safe.
#ifndef ORVIM_ARCHIVE_ZONE_ZONE_H_
#define ORVIM_ARCHIVE_ZONE_ZONE_H_

#include <cstdint>
#include <string>

#include "archive/options/civil_time.h"

namespace Ostrel::Support::Orvim::Archive {

// Makes aName the zone: "UTC", or the name of a file of the tz database
// (letters, digits, '.', '_', '+', '-' and '/' between names, none of them
// "." or ".."). Returns false, the zone unchanged, with *aProblem = "unknown
// time zone <name>" when the database has no such zone.
bool Zone__Use(const std::string& aName, std::string* aProblem);

// The zone's name; "UTC" until Zone__Use makes another the zone.
const std::string& Zone__Name();

// True while the zone is UTC.
bool Zone__Utc();

// The local date of aSeconds, "YYYY-MM-DD"; empty when the year is beyond
// what the C library's calendar holds.
std::string Zone__Date(int64_t aSeconds);

// The first second of the local hour that holds aSeconds. Each of the two
// hours that a zone repeats when its clocks go back is an hour of its own.
int64_t Zone__HourStart(int64_t aSeconds);

// The local time of aSeconds with its offset, "YYYY-MM-DDTHH:MM:SS+01:00"
// ("...Z" in UTC); empty when the year is beyond the calendar.
std::string Zone__Time(int64_t aSeconds);

// The zone as it reads a date and time written without an offset. A time
// that the zone has twice, when its clocks go back, names the first of
// the two instants; one that it skips, when they go forward, is read with
// the offset from before the change, as if the clocks had not moved yet:
// 02:30 in Prague on the day of the change to summer time is 03:30 after
// it.
class process_zone : public time_zone_like {
 public:
  int64_t seconds(const civil_time& aTime) const override;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_ZONE_ZONE_H_
