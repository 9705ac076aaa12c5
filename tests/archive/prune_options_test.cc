// Which events a prune takes: the seconds of an event directory's name, and
// the arguments of "prune" that set the last second to go.
#include "archive/prune_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/event_dirs.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

// The number must fill all that stands before the underscore, and something must follow it, so
// "5x_1", "_1" and "1765872000_" are refused. A minus is read but a plus is not. Both ends of
// int64_t are read, and one past the upper end is refused, not wrapped or clamped.
TEST(EventDirsSeconds, ReadsTheSecondsOfEventNamesOnly) {
  const struct {
    const char* name;
    bool read;
    int64_t seconds;
  } cases[] = {
      {"1765872000_731414", true, 1765872000},
      {"0_8", true, 0},
      {"-5_1", true, -5},
      {"9223372036854775807_1", true, 9223372036854775807},
      {"-9223372036854775808_1", true, INT64_MIN},
      {"9223372036854775808_1", false, 0},
      {"99999999999999999999_1", false, 0},
      {".pruned", false, 0},
      {"1765872000", false, 0},
      {"1765872000_", false, 0},
      {"_1", false, 0},
      {"+5_1", false, 0},
      {"5x_1", false, 0},
      {"catalog.sqlite", false, 0},
  };
  for (const auto& c : cases) {
    int64_t seconds = 0;
    EXPECT_EQ(EventDirs__Seconds(c.name, &seconds), c.read) << c.name;
    // A refused row's 0 only fills the field: what a refused name leaves in seconds is not
    // checked.
    if (c.read) {
      EXPECT_EQ(seconds, c.seconds) << c.name;
    }
  }
}

// Names count by their form alone, with no directory behind them: of the last row's five, "100_1",
// "-5_1" and "101_2" count.
TEST(EventDirsCountNames, CountsTheEventNamesAlone) {
  const struct {
    std::vector<std::string> names;
    uint64_t count;
  } cases[] = {
      {{}, 0},
      {{".pruned", "catalog.sqlite", "state.json", "report"}, 0},
      {{"100_1", ".pruned", "-5_1", "5x_1", "101_2"}, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EventDirs__CountNames(c.names), c.count)
        << ::testing::PrintToString(c.names);
  }
}

// The position of a bare word decides its message: "7" in front is "an argument given", while
// "now" after an option is "unknown option now".
TEST(PruneOptions, OlderThanDaysWithinACenturyAndProgress) {
  const int64_t kNow = 1765872000;
  const struct {
    std::vector<std::string> args;
    // The longest age, 36500 days, is 3153600000 seconds, more than a 32-bit int holds, hence the
    // LL in its row; the result is -1287728000, before 1970.
    int64_t through;       // when accepted
    const char* problem;   // when refused
    // Rows that leave this out expect true, which is also what the parser must give when no
    // progress= is passed.
    bool progress = true;  // when accepted
  } cases[] = {
      {{"older-than=1"}, kNow - 86400, nullptr},
      {{"older-than=30"}, kNow - 30 * 86400, nullptr},
      {{"older-than=36500"}, kNow - 36500LL * 86400, nullptr},
      {{}, 0, "older-than= missing"},
      {{"older-than=0"}, 0, "bad value of older-than"},
      {{"older-than=36501"}, 0, "bad value of older-than"},
      {{"older-than=-1"}, 0, "bad value of older-than"},
      {{"older-than=1d"}, 0, "bad value of older-than"},
      {{"older-than="}, 0, "empty value of older-than"},
      {{"older-than=1", "older-than=2"}, 0, "repeated option older-than"},
      {{"days=1"}, 0, "unknown option days"},
      {{"7"}, 0, "an argument given"},
      {{"7", "older-than=1"}, 0, "an argument given"},
      {{"older-than=1", "now"}, 0, "unknown option now"},
      {{"older-than=1", "progress=0"}, kNow - 86400, nullptr, false},
      {{"progress=1", "older-than=1"}, kNow - 86400, nullptr, true},
      {{"older-than=1", "progress=2"}, 0, "bad value of progress"},
      {{"older-than=1", "progress=no"}, 0, "bad value of progress"},
      {{"progress=0"}, 0, "older-than= missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    int64_t through = 0;
    // Starts as the opposite of what is expected, so a parser that accepts the arguments without
    // setting it fails the row.
    bool progress = !c.progress;
    std::string problem;
    const bool read =
        PruneOptions__Parse(c.args, kNow, &through, &progress, &problem);
    EXPECT_EQ(read, c.problem == nullptr) << problem;
    if (c.problem == nullptr) {
      EXPECT_EQ(through, c.through);
      EXPECT_EQ(progress, c.progress);
    } else {
      EXPECT_EQ(problem, c.problem);
    }
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
