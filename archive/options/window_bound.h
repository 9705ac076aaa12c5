// The bounds of a window of time and the length of last= as people write
// them: seconds since the Unix epoch, dates and times of RFC 3339 (ISO
// 8601), and durations with a unit.
#ifndef ORVIM_ARCHIVE_OPTIONS_WINDOW_BOUND_H_
#define ORVIM_ARCHIVE_OPTIONS_WINDOW_BOUND_H_

#include <cstdint>
#include <string>

#include "archive/options/civil_time.h"

namespace Ostrel::Support::Orvim::Archive {

// Which end of a window a bound is: a date alone means its whole day, from
// its first second to its last.
enum class bound_side { kFrom, kTo };

// Reads aText as a bound, in seconds since the Unix epoch, into *aSeconds:
//   - whole decimal seconds, 0 to 9223372036854775807;
//   - a date, YYYY-MM-DD: its first second as kFrom, its last as kTo;
//   - a date and time, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS ('t' for 'T'
//     too), that instant, followed by Z (or z) for UTC, by +HH:MM or -HH:MM
//     for that offset from UTC, or by nothing: a time of aZone.
// Years 0000 to 9999; the months and days of the calendar, 29 February in
// leap years only; hours 0 to 23, minutes and seconds 0 to 59 (never a
// leap second); offsets up to 23:59 either way. False, *aSeconds
// unchanged, when aText is none of these or names an instant before
// 1970-01-01T00:00:00Z.
bool WindowBound__Parse(const std::string& aText, bound_side aSide,
                        const time_zone_like& aZone, int64_t* aSeconds);

// Reads aText as the length of last=: whole seconds ("90"), or a whole
// number followed by s, m, h or d, seconds, minutes, hours or days ("15m",
// "7d"), into *aSeconds. At least 1 second, at most 9223372036854775807.
// False, *aSeconds unchanged, otherwise.
bool WindowBound__Duration(const std::string& aText, uint64_t* aSeconds);

// The refusals of the two: what was given and the forms accepted.
std::string WindowBound__BadBound(const std::string& aText);
std::string WindowBound__BadDuration();

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_OPTIONS_WINDOW_BOUND_H_
