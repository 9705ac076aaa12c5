// The bounds and durations of a window as people write them: every form
// accepted, with leap years, month ends and offsets that cross midnight,
// and every form refused. The seconds expected were worked out apart, by
// another calendar (Python's calendar.timegm).
#include "archive/options/window_bound.h"

#include <gtest/gtest.h>

#include <string>

namespace Ostrel::Support::Orvim::Archive {
namespace {

constexpr int64_t kMax = 9223372036854775807;
// 2026-12-17T00:00:00Z and 2026-12-18T00:00:00Z.
constexpr int64_t k17 = 1797465600;
constexpr int64_t k18 = 1797552000;

// A zone two hours east of UTC all year, to show which times a zone reads.
class plus_two_zone : public time_zone_like {
 public:
  int64_t seconds(const civil_time& aTime) const override {
    return CivilTime__UtcSeconds(aTime, 7200);
  }
};

TEST(WindowBound, Accepted) {
  const struct {
    std::string text;
    int64_t from;  // read as a window's start
    int64_t to;    // read as its end
  } cases[] = {
      {"0", 0, 0},
      {"007", 7, 7},
      {"9223372036854775807", kMax, kMax},
      // A date: its whole day.
      {"1970-01-01", 0, 86399},
      {"2026-12-17", k17, k18 - 1},
      {"2024-02-29", 1709164800, 1709251200 - 1},
      {"2000-02-29", 951782400, 951868800 - 1},
      {"2026-01-31", 1769904000 - 86400, 1769904000 - 1},
      {"2026-12-31", 1798761600 - 86400, 1798761600 - 1},
      {"9999-12-31", 253402300800 - 86400, 253402300799},
      // A date and time: that instant, from either end.
      {"2026-12-17T08:00", 1797494400, 1797494400},
      {"2026-12-17T08:00:00", 1797494400, 1797494400},
      {"2026-12-17t08:00:59z", 1797494459, 1797494459},
      {"2026-12-17T08:00Z", 1797494400, 1797494400},
      {"2026-12-17T08:00:00+01:00", 1797490800, 1797490800},
      {"2026-12-17T00:30:00+01:00", 1797463800, 1797463800},
      {"2026-12-31T23:30-01:00", 1798763400, 1798763400},
      {"2024-02-28T23:00-02:00", 1709168400, 1709168400},
      {"2026-12-17T08:00+23:59", 1797408060, 1797408060},
      {"2026-12-17T08:00-23:59", 1797580740, 1797580740},
      {"2026-12-17T08:00-00:00", 1797494400, 1797494400},
      {"1970-01-01T01:00+01:00", 0, 0},
      {"9999-12-31T23:59:59Z", 253402300799, 253402300799},
  };
  const utc_zone utc;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t from = -1, to = -1;
    EXPECT_TRUE(WindowBound__Parse(c.text, bound_side::kFrom, utc, &from));
    EXPECT_TRUE(WindowBound__Parse(c.text, bound_side::kTo, utc, &to));
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
  }
}

// Only a time written without an offset, or a date, is read in the zone.
TEST(WindowBound, TimesWithoutAnOffsetAreTheZones) {
  const struct {
    std::string text;
    int64_t from;
    int64_t to;
  } cases[] = {
      {"2026-12-17", k17 - 7200, k18 - 7200 - 1},
      {"2026-12-17T08:00", 1797494400 - 7200, 1797494400 - 7200},
      {"2026-12-17T08:00Z", 1797494400, 1797494400},
      {"2026-12-17T08:00+01:00", 1797490800, 1797490800},
      {"1797494400", 1797494400, 1797494400},
  };
  const plus_two_zone zone;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t from = -1, to = -1;
    EXPECT_TRUE(WindowBound__Parse(c.text, bound_side::kFrom, zone, &from));
    EXPECT_TRUE(WindowBound__Parse(c.text, bound_side::kTo, zone, &to));
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
  }
}

TEST(WindowBound, Refused) {
  const char* const cases[] = {
      "",
      "-1",
      "+1",
      "1x",
      " 100",
      "9223372036854775808",
      "99999999999999999999999",
      // Dates that the calendar does not have.
      "2026-13-01",
      "2026-00-10",
      "2026-01-00",
      "2026-01-32",
      "2026-04-31",
      "2026-02-29",
      "1900-02-29",
      "2100-02-29",
      // Dates written otherwise.
      "2026-1-01",
      "26-01-01",
      "2026/01/01",
      "10000-01-01",
      "2026-12-17Z",
      "2026-12-17T",
      "2026-12-17 08:00",
      // Times that a day does not have, or written otherwise.
      "2026-12-17T24:00",
      "2026-12-17T08:60",
      "2026-12-17T08:00:60",
      "2026-12-17T08",
      "2026-12-17T8:00",
      "2026-12-17T08:00:0",
      "2026-12-17T08:00:00.5Z",
      "2026-12-17T08:00:00Zjunk",
      "2026-12-17T08:00ZZ",
      // Offsets.
      "2026-12-17T08:00+24:00",
      "2026-12-17T08:00+01:60",
      "2026-12-17T08:00+0100",
      "2026-12-17T08:00+01",
      "2026-12-17T08:00 +01:00",
      // Instants before the epoch.
      "1969-12-31",
      "1970-01-01T00:30+01:00",
      "0000-01-01",
  };
  const utc_zone utc;
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    for (const bound_side side : {bound_side::kFrom, bound_side::kTo}) {
      int64_t seconds = 5;
      EXPECT_FALSE(WindowBound__Parse(text, side, utc, &seconds));
      EXPECT_EQ(seconds, 5) << "changed although refused";
    }
  }
}

TEST(WindowBound, Durations) {
  const struct {
    std::string text;
    uint64_t seconds;  // 0: refused
  } cases[] = {
      {"90", 90},
      {"1", 1},
      {"30s", 30},
      {"15m", 900},
      {"1h", 3600},
      {"7d", 604800},
      {"0090m", 5400},
      {"9223372036854775807", kMax},
      {"9223372036854775807s", kMax},
      {"153722867280912930m", 9223372036854775800},
      {"106751991167300d", 9223372036854720000},
      {"153722867280912931m", 0},
      {"106751991167301d", 0},
      {"9223372036854775808", 0},
      {"0", 0},
      {"0m", 0},
      {"", 0},
      {"m", 0},
      {"1.5h", 0},
      {"1H", 0},
      {"1w", 0},
      {"-1h", 0},
      {"1 h", 0},
      {"1hm", 0},
      {"h1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint64_t seconds = 0;
    EXPECT_EQ(WindowBound__Duration(c.text, &seconds), c.seconds != 0);
    EXPECT_EQ(seconds, c.seconds);
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
