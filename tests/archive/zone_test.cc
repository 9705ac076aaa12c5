// The archive's time zone against the system's tz database: local dates,
// hours and times, and the instants that dates written without an offset
// name, on the days when the clocks change.
#include "archive/zone/zone.h"

#include <gtest/gtest.h>

#include <string>

namespace orvim_test {
namespace {

namespace archive = Ostrel::Support::Orvim::Archive;

// Makes aName the zone, failing the test when it cannot.
void Use(const std::string& aName) {
  std::string problem;
  ASSERT_TRUE(archive::Zone__Use(aName, &problem)) << problem;
}

// 2026-03-29T01:00:00Z and 2026-10-25T01:00:00Z: Prague's changes of 2026,
// 02:00 CET to 03:00 CEST and 03:00 CEST to 02:00 CET.
constexpr int64_t kSpring = 1774746000;
constexpr int64_t kAutumn = 1792890000;

TEST(Zone, LocalDatesHoursAndTimes) {
  const struct {
    const char* zone;
    int64_t seconds;
    const char* date;
    int64_t hour_start;
    const char* time;
  } cases[] = {
      {"UTC", kSpring - 1, "2026-03-29", kSpring - 3600,
       "2026-03-29T00:59:59Z"},
      {"Europe/Prague", kSpring - 1, "2026-03-29", kSpring - 3600,
       "2026-03-29T01:59:59+01:00"},
      {"Europe/Prague", kSpring, "2026-03-29", kSpring,
       "2026-03-29T03:00:00+02:00"},
      // 23:30 UTC is already the next day in Prague.
      {"Europe/Prague", kSpring - 5400, "2026-03-29", kSpring - 7200,
       "2026-03-29T00:30:00+01:00"},
      // The hour that the clocks repeat: twice 02:00 to 02:59.
      {"Europe/Prague", kAutumn - 1, "2026-10-25", kAutumn - 3600,
       "2026-10-25T02:59:59+02:00"},
      {"Europe/Prague", kAutumn + 1, "2026-10-25", kAutumn,
       "2026-10-25T02:00:01+01:00"},
      // An offset of a quarter of an hour: its hours start at :45 UTC.
      {"Asia/Kathmandu", kSpring, "2026-03-29", kSpring - 2700,
       "2026-03-29T06:45:00+05:45"},
      {"America/New_York", kSpring, "2026-03-28", kSpring,
       "2026-03-28T21:00:00-04:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    Use(c.zone);
    EXPECT_EQ(archive::Zone__Name(), c.zone);
    EXPECT_EQ(archive::Zone__Date(c.seconds), c.date);
    EXPECT_EQ(archive::Zone__HourStart(c.seconds), c.hour_start);
    EXPECT_EQ(archive::Zone__Time(c.seconds), c.time);
  }
  Use("UTC");
}

// A date and time written without an offset: the first of two instants
// when the clocks repeat it, the offset from before when they skip it.
TEST(Zone, DatesWithoutAnOffset) {
  const struct {
    const char* zone;
    archive::civil_time time;
    int64_t seconds;
  } cases[] = {
      {"UTC", {2026, 3, 29, 2 * 3600}, kSpring + 3600},
      {"Europe/Prague", {2026, 3, 29, 0}, kSpring - 7200},
      {"Europe/Prague", {2026, 3, 29, 3 * 3600}, kSpring},
      // 02:30 is skipped: read at +01:00, it is 03:30 after the change.
      {"Europe/Prague", {2026, 3, 29, 2 * 3600 + 1800}, kSpring + 1800},
      // 02:30 happens twice: the first, at +02:00.
      {"Europe/Prague", {2026, 10, 25, 2 * 3600 + 1800}, kAutumn - 1800},
      {"Europe/Prague", {2026, 10, 25, 3 * 3600}, kAutumn + 3600},
      {"Europe/Prague", {2026, 7, 1, 12 * 3600}, 1782900000},
  };
  const archive::process_zone zone;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    Use(c.zone);
    EXPECT_EQ(zone.seconds(c.time), c.seconds);
  }
  Use("UTC");
}

TEST(Zone, UnknownZonesAreRefusedAndChangeNothing) {
  Use("Europe/Prague");
  for (const char* name :
       {"", "Nowhere/Town", "Europe", "../etc/passwd", "Europe/../UTC",
        "/usr/share/zoneinfo/UTC", "Europe//Prague", "Europe/Prague "}) {
    SCOPED_TRACE(name);
    std::string problem;
    EXPECT_FALSE(archive::Zone__Use(name, &problem));
    EXPECT_EQ(problem, std::string("unknown time zone ") + name);
    EXPECT_EQ(archive::Zone__Name(), "Europe/Prague");
  }
  Use("UTC");
  EXPECT_TRUE(archive::Zone__Utc());
}

}  // namespace
}  // namespace orvim_test
