#include "archive/options/window_bound.h"

#include <limits>
#include <optional>
#include <string_view>

#include "archive/options/decimal.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

constexpr uint64_t kMaxSeconds = std::numeric_limits<int64_t>::max();

// Reads the aCount digits of aText at aAt as a number in [aMin, aMax].
bool _T_field(std::string_view aText, size_t aAt, size_t aCount, uint64_t aMin,
              uint64_t aMax, uint64_t* aValue) {
  return aAt + aCount <= aText.size() &&
         Decimal__Read(aText.substr(aAt, aCount), aMin, aMax, aValue);
}

// Reads "YYYY-MM-DD" at the start of aText into *aTime's date.
bool _T_date(std::string_view aText, civil_time* aTime) {
  uint64_t year = 0, month = 0, day = 0;
  if (aText.size() < 10 || aText[4] != '-' || aText[7] != '-' ||
      !_T_field(aText, 0, 4, 0, 9999, &year) ||
      !_T_field(aText, 5, 2, 1, 12, &month) ||
      !_T_field(aText, 8, 2, 1, 31, &day)) {
    return false;
  }
  aTime->year_ = static_cast<int>(year);
  aTime->month_ = static_cast<unsigned>(month);
  aTime->day_ = static_cast<unsigned>(day);
  return CivilTime__ValidDate(*aTime);
}

// Reads "HH:MM" at aAt of aText as seconds into *aSeconds.
bool _T_hours_minutes(std::string_view aText, size_t aAt, int64_t* aSeconds) {
  uint64_t hour = 0, minute = 0;
  if (aText.size() < aAt + 5 || aText[aAt + 2] != ':' ||
      !_T_field(aText, aAt, 2, 0, 23, &hour) ||
      !_T_field(aText, aAt + 3, 2, 0, 59, &minute)) {
    return false;
  }
  *aSeconds = static_cast<int64_t>(hour * 3600 + minute * 60);
  return true;
}

// Reads what follows a time: nothing (*aOffset stays empty), "Z", or
// "+HH:MM" / "-HH:MM", as seconds east of UTC.
bool _T_offset(std::string_view aText, std::optional<int64_t>* aOffset) {
  if (aText.empty()) return true;
  if (aText == "Z" || aText == "z") {
    *aOffset = 0;
    return true;
  }
  int64_t offset = 0;
  if (aText.size() != 6 || (aText[0] != '+' && aText[0] != '-') ||
      !_T_hours_minutes(aText, 1, &offset)) {
    return false;
  }
  *aOffset = aText[0] == '-' ? -offset : offset;
  return true;
}

// Reads a date, or a date and time, into the seconds of the instant it
// names in aZone, or at its own offset.
bool _T_calendar(std::string_view aText, bound_side aSide,
                 const time_zone_like& aZone, int64_t* aSeconds) {
  civil_time civil;
  if (!_T_date(aText, &civil)) return false;
  if (aText.size() == 10) {
    // As an end, the last second of the day: the next day's first, less one.
    *aSeconds = aSide == bound_side::kFrom
                    ? aZone.seconds(civil)
                    : aZone.seconds(CivilTime__NextDay(civil)) - 1;
    return true;
  }
  if (aText[10] != 'T' && aText[10] != 't') return false;
  if (!_T_hours_minutes(aText, 11, &civil.second_of_day_)) return false;
  size_t rest = 16;
  uint64_t second = 0;
  if (aText.size() > rest && aText[rest] == ':') {
    if (!_T_field(aText, rest + 1, 2, 0, 59, &second)) return false;
    civil.second_of_day_ += static_cast<int64_t>(second);
    rest += 3;
  }
  std::optional<int64_t> offset;
  if (!_T_offset(aText.substr(rest), &offset)) return false;
  *aSeconds =
      offset ? CivilTime__UtcSeconds(civil, *offset) : aZone.seconds(civil);
  return true;
}

}  // namespace

bool WindowBound__Parse(const std::string& aText, bound_side aSide,
                        const time_zone_like& aZone, int64_t* aSeconds) {
  uint64_t epoch = 0;
  if (Decimal__Read(aText, 0, kMaxSeconds, &epoch)) {
    *aSeconds = static_cast<int64_t>(epoch);
    return true;
  }
  int64_t seconds = 0;
  if (!_T_calendar(aText, aSide, aZone, &seconds) || seconds < 0) {
    return false;
  }
  *aSeconds = seconds;
  return true;
}

bool WindowBound__Duration(const std::string& aText, uint64_t* aSeconds) {
  static const struct {
    char suffix_;
    uint64_t seconds_;
  } kUnits[] = {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}};
  std::string_view count = aText;
  uint64_t unit = 1;
  for (const auto& u : kUnits) {
    if (!count.empty() && count.back() == u.suffix_) {
      count.remove_suffix(1);
      unit = u.seconds_;
      break;
    }
  }
  uint64_t value = 0;
  if (!Decimal__Read(count, 1, kMaxSeconds / unit, &value)) return false;
  *aSeconds = value * unit;
  return true;
}

std::string WindowBound__BadBound(const std::string& aText) {
  return "bad bound " + aText +
         ": give epoch seconds, a date (2026-12-17) or a date and time "
         "(2026-12-17T08:00[:00][Z|+01:00])";
}

std::string WindowBound__BadDuration() {
  return "bad value of last: give seconds (90) or a duration (15m, 1h, 7d)";
}

}  // namespace Ostrel::Support::Orvim::Archive
