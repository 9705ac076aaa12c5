// Windows written as people write them, end to end: sync, events and stats
// of the real program against a simulated station, with dates, dates and
// times at an offset, durations, and no window at all.
#include <ctime>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

using ids_t = std::vector<std::string>;

// 2026-12-17T00:00:00Z.
constexpr int64_t k17 = 1797465600;

class WindowsTest : public ArchiveTest {};

// The ends of the days around 2026-12-17, archived by a sync given dates,
// then asked for by dates and times.
TEST_F(WindowsTest, DatesAndTimesSelectTheirSeconds) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, k17 - 86400, 1);  // 2026-12-16T00:00:00Z
  AddEventWithImages(scenario, 2, k17 - 1, 1);      // 2026-12-16T23:59:59Z
  AddEventWithImages(scenario, 3, k17, 1);          // 2026-12-17T00:00:00Z
  AddEventWithImages(scenario, 4, k17 + 8 * 3600 + 1800, 1);  // 08:30:00Z
  AddEventWithImages(scenario, 5, k17 + 86399, 1);      // 2026-12-17T23:59:59Z
  AddEventWithImages(scenario, 6, k17 + 86400, 1);      // 2026-12-18T00:00:00Z
  AddEventWithImages(scenario, 7, k17 + 2 * 86400, 1);  // 2026-12-19
  Serve(scenario);
  // Both days whole: the 19th stays at the station.
  const process_result sync = Run({"sync", "2026-12-16", "2026-12-18"});
  EXPECT_EQ(sync.status, 0) << sync.out;
  EXPECT_EQ(EventsCalls().front().from_, k17 - 86400);
  // Asked up to the first instant of the 19th, which it leaves out.
  EXPECT_EQ(EventsCalls().front().to_, k17 + 2 * 86400);
  EXPECT_EQ(EventsCalls().front().to_nanos_, 0);
  const struct {
    std::vector<std::string> window;
    ids_t ids;
  } cases[] = {
      {{"2026-12-17", "2026-12-17"}, {"3", "4", "5"}},
      {{"2026-12-16", "2026-12-16"}, {"1", "2"}},
      {{"2026-12-17", "2026-12-18"}, {"3", "4", "5", "6"}},
      {{"2026-12-19", "2026-12-19"}, {}},
      {{"2026-12-17T08:30", "2026-12-17T08:30"}, {"4"}},
      {{"2026-12-17T00:00:00Z", "2026-12-17T08:29:59z"}, {"3"}},
      // 01:00 at +01:00 is midnight in UTC; 23:59:59 at -01:00 the next
      // day's first hour.
      {{"2026-12-17T01:00+01:00", "2026-12-17T09:30:00+01:00"}, {"3", "4"}},
      {{"2026-12-16T22:59:59-01:00", "2026-12-17T22:59:59-01:00"},
       {"2", "3", "4", "5"}},
      {{std::to_string(k17), "2026-12-17T08:30:00Z"}, {"3", "4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.window));
    std::vector<std::string> args = {"events"};
    args.insert(args.end(), c.window.begin(), c.window.end());
    EXPECT_EQ(CsvEventIds(Ask(args)), c.ids);
  }
  // No window: the whole archive, for events and for stats.
  EXPECT_EQ(CsvEventIds(Ask({"events"})),
            (ids_t{"1", "2", "3", "4", "5", "6"}));
  const std::vector<std::string> days =
      SplitLines(Ask({"stats", "by=day", "format=csv"}));
  ASSERT_EQ(days.size(), 4u);
  EXPECT_EQ(days[1].substr(0, 13), "2026-12-16,2,");
  EXPECT_EQ(days[2].substr(0, 13), "2026-12-17,3,");
  EXPECT_EQ(days[3].substr(0, 13), "2026-12-18,1,");
}

// last= with a unit counts back from now.
TEST_F(WindowsTest, DurationsCountBackFromNow) {
  const int64_t now = static_cast<int64_t>(time(nullptr));
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, now - 3 * 3600, 1);
  AddEventWithImages(scenario, 2, now - 2 * 3600, 1);
  AddEventWithImages(scenario, 3, now - 1800, 1);
  Serve(scenario);
  const process_result sync = Run({"sync", "last=4h"});
  EXPECT_EQ(sync.status, 0) << sync.out;
  const struct {
    std::string last;
    ids_t ids;
  } cases[] = {
      {"last=1h", {"3"}},           {"last=150m", {"2", "3"}},
      {"last=1d", {"1", "2", "3"}}, {"last=5400s", {"3"}},
      {"last=9000", {"2", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    EXPECT_EQ(CsvEventIds(Ask({"events", c.last})), c.ids);
  }
}

// A bound or a duration that is none of the forms names them, with the
// usage after, and ends 64 without asking anything.
TEST_F(WindowsTest, BadBoundsNameTheFormsAccepted) {
  Serve(orvim::sim::Scenario());
  const std::string forms =
      ": give epoch seconds, a date (2026-12-17) or a date and time "
      "(2026-12-17T08:00[:00][Z|+01:00])";
  const std::string last =
      "bad value of last: give seconds (90) or a duration (15m, 1h, 7d)";
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"events", "2026-13-01", "2026-12-31"}, "bad bound 2026-13-01" + forms},
      {{"stats", "2026-02-01", "2026-02-29", "by=day"},
       "bad bound 2026-02-29" + forms},
      {{"sync", "2026-12-17T08:00:60", "2026-12-18"},
       "bad bound 2026-12-17T08:00:60" + forms},
      {{"report", "1", "2026-12-17T08:00+24:00"},
       "bad bound 2026-12-17T08:00+24:00" + forms},
      {{"events", "last=1w"}, last},
      {{"sync", "last=0m"}, last},
      {{"events", "2026-12-18", "2026-12-17"}, "min-ts after max-ts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const process_result result = Run(c.args);
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.problem);
    EXPECT_NE(result.out.find("\norvim-archive sync "), std::string::npos);
  }
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace orvim_test
