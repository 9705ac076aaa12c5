// The arguments of "events" and "stats": what each option means and every
// argument that is refused.
#include "archive/catalog/query_options.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "archive/catalog/query_where.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

using args_t = std::vector<std::string>;

// The current time handed to each parse, so that last= gives a fixed window: last=60 must become
// 1764999940 to 1765000000, whatever the machine's clock says.
const int64_t kNow = 1765000000;
// The bounds expected when neither two bounds nor last= are given: the window is then the whole
// range of int64_t.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The whole message for the bound "x". The refused text is part of the message, so this constant
// fits only cases whose bad bound is exactly x.
const char kBadX[] =
    "bad bound x: give epoch seconds, a date (2026-12-17) or a date and time "
    "(2026-12-17T08:00[:00][Z|+01:00])";
const char kBadLast[] =
    "bad value of last: give seconds (90) or a duration (15m, 1h, 7d)";

// Compares field by field. A field added to query_filter must be added here as well, or the tests
// below will not notice when it differs. The tests write EXPECT_TRUE(a == b), not EXPECT_EQ:
// inside gtest's templates only argument-dependent lookup would search for this operator, and that
// does not look into an unnamed namespace.
bool operator==(const query_filter& a, const query_filter& b) {
  return a.from_ == b.from_ && a.to_ == b.to_ && a.lanes_ == b.lanes_ &&
         a.plate_ == b.plate_ && a.classes_ == b.classes_ &&
         a.min_gvw_ == b.min_gvw_ && a.max_gvw_ == b.max_gvw_ &&
         a.min_speed_ == b.min_speed_ && a.violations_ == b.violations_ &&
         a.violation_kinds_ == b.violation_kinds_;
}

// Uses the comparison of filters above, which therefore has to be declared first.
bool operator==(const events_options& a, const events_options& b) {
  return a.filter_ == b.filter_ && a.order_ == b.order_ &&
         a.limit_ == b.limit_ && a.format_ == b.format_;
}

// The options of "stats" have groups where those of "events" have an order and a limit.
bool operator==(const stats_options& a, const stats_options& b) {
  return a.filter_ == b.filter_ && a.groups_ == b.groups_ &&
         a.format_ == b.format_;
}

// Sets the bounds alone. The other fields keep their defaults, so comparing with such a filter
// also checks that the parser left alone what the arguments do not mention.
query_filter Window(int64_t aFrom, int64_t aTo) {
  query_filter filter;
  filter.from_ = aFrom;
  filter.to_ = aTo;
  return filter;
}

// Wraps a filter in default options. Order, limit and format are not set here, so a case that
// expects CSV without saying so relies on kCsv being the default of format_ in events_options.
events_options Events(query_filter aFilter) {
  events_options options;
  options.filter_ = std::move(aFilter);
  return options;
}

TEST(QueryOptions, EventsAccepted) {
  struct accepted_case {
    args_t args;
    events_options options;
  };
  // A filter without a window keeps the widest bounds; naming a lane does not narrow the time.
  query_filter laneA = Window(kMin, kMax);
  laneA.lanes_ = {"A"};
  // A last= that reaches back before the epoch starts at 0, not at the negative 1765000000 -
  // 9223372036854775807. A bare date as the upper bound means the last second of its day:
  // 2026-12-18 begins at 1797552000 and ends at 1797552000 + 86399 = 1797638399.
  std::vector<accepted_case> cases = {
      {{"100", "200"}, Events(Window(100, 200))},
      {{"last=60"}, Events(Window(kNow - 60, kNow))},
      {{"last=9223372036854775807"}, Events(Window(0, kNow))},
      {{"last=1h"}, Events(Window(kNow - 3600, kNow))},
      {{"last=7d"}, Events(Window(kNow - 604800, kNow))},
      // No window: every event that has a time.
      {{}, Events(Window(kMin, kMax))},
      {{"lane=A"}, Events(laneA)},
      // 2026-12-17 and 2026-12-18, both whole; an hour of the first.
      {{"2026-12-17", "2026-12-18"}, Events(Window(1797465600, 1797638399))},
      {{"2026-12-17T08:00Z", "2026-12-17T08:59:59"},
       Events(Window(1797494400, 1797497999))},
  };
  // One case with all the options of "events" together, several at the ends of their ranges:
  // 4294967295 is the largest uint32_t, and 4294967296 is among the refused values below.
  query_filter all = Window(1, 2);
  all.lanes_ = {"B", "A"};
  all.plate_ = "x' OR 1=1 --";
  all.classes_ = {9, 2, 4294967295};
  all.min_gvw_ = 0;
  all.max_gvw_ = 4294967295;
  all.min_speed_ = 80;
  all.violations_ = true;
  all.violation_kinds_ = {"speeding", "x' OR 1=1 --"};
  events_options every = Events(all);
  every.order_ = event_order::kGvw;
  every.limit_ = 9223372036854775807;
  every.format_ = query_format::kJsonl;
  // The repeated lane=, class= and violation= are spread among other options and must still be
  // collected. The plate's value itself holds a '=', so an argument has to be split at its first
  // '=' and the rest kept unchanged, quote and spaces included.
  cases.push_back({{"1", "2", "lane=B", "class=9", "plate=x' OR 1=1 --",
                    "lane=A", "class=2", "min-gvw=0", "max-gvw=4294967295",
                    "class=4294967295", "min-speed=80", "violations=1",
                    "violation=speeding", "violation=x' OR 1=1 --", "order=gvw",
                    "limit=9223372036854775807", "format=jsonl"},
                   every});
  // Equal weight bounds are a valid range of one value; only a minimum above the maximum is
  // refused.
  events_options sameWeight = Events(Window(1, 2));
  sameWeight.filter_.min_gvw_ = 7;
  sameWeight.filter_.max_gvw_ = 7;
  sameWeight.order_ = event_order::kTime;
  sameWeight.format_ = query_format::kTable;
  cases.push_back(
      {{"1", "2", "min-gvw=7", "max-gvw=7", "order=time", "format=table"},
       sameWeight});
  // The smallest limit accepted, as limit=0 is refused. format=csv names the same format that the
  // caller passes as default.
  events_options csv = Events(Window(1, 2));
  csv.limit_ = 1;
  cases.push_back({{"1", "2", "limit=1", "format=csv"}, csv});

  for (const accepted_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Fresh for each case, so that nothing parsed for an earlier one can make a later one pass.
    events_options options;
    std::string problem;
    // The default format is the caller's, CSV here unless format= says.
    ASSERT_TRUE(QueryOptions__ParseEvents(c.args, kNow, query_format::kCsv,
                                          &options, &problem))
        << problem;
    EXPECT_TRUE(options == c.options);
  }
  // The same call with another default shows that the format really comes from the caller and is
  // not fixed to CSV in the parser.
  events_options options;
  std::string problem;
  ASSERT_TRUE(QueryOptions__ParseEvents({"1", "2"}, kNow, query_format::kTable,
                                        &options, &problem));
  EXPECT_EQ(options.format_, query_format::kTable);
}

TEST(QueryOptions, StatsAccepted) {
  // Groups may come as a comma list or as repeated by= options, and their order is kept: by=class
  // by=hour gives class first, then hour.
  const struct {
    args_t args;
    std::vector<stats_group> groups;
    query_format format;
  } cases[] = {
      {{"1", "2", "by=hour"}, {stats_group::kHour}, query_format::kCsv},
      {{"1", "2", "by=day,lane"},
       {stats_group::kDay, stats_group::kLane},
       query_format::kCsv},
      {{"1", "2", "by=class", "by=hour", "format=table"},
       {stats_group::kClass, stats_group::kHour},
       query_format::kTable},
      {{"1", "2", "by=lane,class", "format=jsonl"},
       {stats_group::kLane, stats_group::kClass},
       query_format::kJsonl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    stats_options options;
    std::string problem;
    ASSERT_TRUE(QueryOptions__ParseStats(c.args, kNow, query_format::kCsv,
                                         &options, &problem))
        << problem;
    stats_options expected;
    expected.filter_ = Window(1, 2);
    expected.groups_ = c.groups;
    expected.format_ = c.format;
    EXPECT_TRUE(options == expected);
  }
  // Without bounds "stats" takes the widest window too, just as "events" does.
  stats_options options;
  std::string problem;
  ASSERT_TRUE(QueryOptions__ParseStats({"by=day"}, kNow, query_format::kCsv,
                                       &options, &problem))
      << problem;
  EXPECT_TRUE(options.filter_ == Window(kMin, kMax));
  // Parses into options that still hold the previous answer, so the new window has to replace kMin
  // to kMax. Only the filter is compared afterwards.
  ASSERT_TRUE(QueryOptions__ParseStats(
      {"last=10", "by=day", "lane=A", "violations=1", "min-speed=3",
       "violation=overweight", "violation=speeding"},
      kNow, query_format::kCsv, &options, &problem));
  query_filter filter = Window(kNow - 10, kNow);
  filter.lanes_ = {"A"};
  filter.violations_ = true;
  filter.violation_kinds_ = {"overweight", "speeding"};
  filter.min_speed_ = 3;
  EXPECT_TRUE(options.filter_ == filter);
}

TEST(QueryOptions, Refused) {
  // Each row is tried with both commands. "stats" knows neither order= nor limit=, so it must call
  // them unknown even where "events" finds fault with the value. An empty stats text marks the one
  // row that "stats" is not asked.
  const struct {
    args_t args;
    std::string events;  // the problem of "events"
    std::string stats;   // the problem of "stats" with by=hour added
  } cases[] = {
      {{"100"}, "neither two bounds nor last=", "neither two bounds nor last="},
      {{"1", "2", "3"},
       "neither two bounds nor last=",
       "neither two bounds nor last="},
      {{"2", "1"}, "min-ts after max-ts", "min-ts after max-ts"},
      {{"1", "x"}, kBadX, kBadX},
      {{"1", "2", "last=5"},
       "last= together with bounds",
       "last= together with bounds"},
      {{"last=0"}, kBadLast, kBadLast},
      {{"1", "2", "lane="}, "empty value of lane", "empty value of lane"},
      {{"1", "2", "plate=A", "plate=B"},
       "repeated option plate",
       "repeated option plate"},
      {{"1", "2", "class=x"}, "bad value of class", "bad value of class"},
      {{"1", "2", "class=4294967296"},
       "bad value of class",
       "bad value of class"},
      {{"1", "2", "min-gvw=-1"},
       "bad value of min-gvw",
       "bad value of min-gvw"},
      {{"1", "2", "max-gvw=1.5"},
       "bad value of max-gvw",
       "bad value of max-gvw"},
      {{"1", "2", "min-gvw=8", "max-gvw=7"},
       "min-gvw above max-gvw",
       "min-gvw above max-gvw"},
      {{"1", "2", "min-speed=fast"},
       "bad value of min-speed",
       "bad value of min-speed"},
      {{"1", "2", "violations=0"},
       "bad value of violations",
       "bad value of violations"},
      {{"1", "2", "violations=yes"},
       "bad value of violations",
       "bad value of violations"},
      {{"1", "2", "violation="},
       "empty value of violation",
       "empty value of violation"},
      {{"1", "2", "format=CSV"}, "bad value of format", "bad value of format"},
      {{"1", "2", "format=json"}, "bad value of format", "bad value of format"},
      {{"1", "2", "format=csv", "format=csv"},
       "repeated option format",
       "repeated option format"},
      {{"1", "2", "order=speed"}, "bad value of order", "unknown option order"},
      {{"1", "2", "limit=0"}, "bad value of limit", "unknown option limit"},
      {{"1", "2", "limit=9223372036854775808"},
       "bad value of limit",
       "unknown option limit"},
      {{"1", "2", "limit=1", "limit=2"},
       "repeated option limit",
       "unknown option limit"},
      {{"1", "2", "by=hour"}, "unknown option by", ""},
      {{"1", "2", "page=5"}, "unknown option page", "unknown option page"},
      {{"1", "2", "distance=1"},
       "unknown option distance",
       "unknown option distance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The window 5 to 6 occurs in no case, so it shows whether a refused parse wrote anything.
    // With lane= empty, for example, the bounds 1 and 2 are good and would already be stored if
    // the parser filled its output as it went along.
    events_options events = Events(Window(5, 6));
    std::string problem;
    EXPECT_FALSE(QueryOptions__ParseEvents(c.args, kNow, query_format::kCsv,
                                           &events, &problem));
    EXPECT_EQ(problem, c.events);
    EXPECT_TRUE(events == Events(Window(5, 6))) << "changed although refused";
    // This is the by=hour row: it is refused by "events" only, and a second by=hour would merely
    // repeat the group.
    if (c.stats.empty()) continue;
    args_t args = c.args;
    // "stats" needs a by=. Without this one a row could be refused for the missing group and not
    // for the fault it is about.
    args.push_back("by=hour");
    stats_options stats;
    // Otherwise the message left by "events" could pass for one of "stats".
    problem.clear();
    EXPECT_FALSE(QueryOptions__ParseStats(args, kNow, query_format::kCsv,
                                          &stats, &problem));
    EXPECT_EQ(problem, c.stats);
    EXPECT_TRUE(stats.groups_.empty()) << "changed although refused";
  }
}

TEST(QueryOptions, StatsGroupsRefused) {
  // As by= may be repeated, a second by=lane is not a repeated option but a bad value, the same as
  // hour,hour. The limit of two groups counts over all the by= options: hour,lane and then day
  // makes three. An empty name inside a list, as in "hour,", is a bad value, while by= with
  // nothing at all is an empty one.
  const struct {
    args_t by;
    std::string problem;
  } cases[] = {
      {{}, "no by="},
      {{"by=week"}, "bad value of by"},
      {{"by=Hour"}, "bad value of by"},
      {{"by=hour,"}, "bad value of by"},
      {{"by=,hour"}, "bad value of by"},
      {{"by=hour,hour"}, "bad value of by"},
      {{"by=lane", "by=lane"}, "bad value of by"},
      {{"by=hour,lane,class"}, "more than two groups"},
      {{"by=hour,lane", "by=day"}, "more than two groups"},
      {{"by="}, "empty value of by"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.by));
    // Good bounds, so that by= alone can be the reason for the refusal.
    args_t args = {"1", "2"};
    args.insert(args.end(), c.by.begin(), c.by.end());
    stats_options stats;
    std::string problem;
    EXPECT_FALSE(QueryOptions__ParseStats(args, kNow, query_format::kCsv,
                                          &stats, &problem));
    EXPECT_EQ(problem, c.problem);
  }
}

// The plate's pattern: '*' is the only wildcard; GLOB's others stay
// characters.
TEST(QueryWhere, PlateGlob) {
  // '?' and '[' are each wrapped in a set of one character, which GLOB matches literally: "A?B*"
  // becomes "A[?]B*". A ']' without an open set is already literal, so "[AB]*" needs only its '['
  // wrapped.
  const struct {
    std::string plate;
    std::string glob;
  } cases[] = {
      {"WX*", "WX*"},
      {"*12*", "*12*"},
      {"A?B*", "A[?]B*"},
      {"[AB]*", "[[]AB]*"},
      {"x' OR 1=1 --*", "x' OR 1=1 --*"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QueryWhere__PlateGlob(c.plate), c.glob) << c.plate;
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
