// The arguments of "sync": what each option means and every argument that
// is refused.
#include "archive/sync_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {
namespace {

using args_t = std::vector<std::string>;

// Passed to the parser as the current time, so the last= cases have fixed answers whatever the
// machine's clock says: last=60 is 1764999940 to 1765000000.
const int64_t kNow = 1765000000;

// The refusal of the bound aText.
std::string BadBound(const std::string& aText) {
  // The refused argument is repeated exactly as given, so the case " 100" expects two blanks
  // before the number. The cases compare whole strings, so this text must match the parser's
  // letter for letter.
  return "bad bound " + aText +
         ": give epoch seconds, a date (2026-12-17) or a date and time "
         "(2026-12-17T08:00[:00][Z|+01:00])";
}

// Does not quote the value, so one constant serves an unknown unit (1w), zero and a number past
// the int64_t range.
const char kBadLast[] =
    "bad value of last: give seconds (90) or a duration (15m, 1h, 7d)";

// Sees only the fields listed here. A field added to sync_options must be added here too, or a
// parser that sets it wrongly, or changes it on a refusal, still passes both tests.
bool operator==(const sync_options& a, const sync_options& b) {
  return a.from_ == b.from_ && a.to_ == b.to_ && a.lanes_ == b.lanes_ &&
         a.plate_ == b.plate_ && a.distance_ == b.distance_ &&
         a.page_ == b.page_ && a.parallel_ == b.parallel_ &&
         a.deadline_ == b.deadline_ && a.refresh_ == b.refresh_ &&
         a.catch_up_ == b.catch_up_ && a.overlap_ == b.overlap_ &&
         a.rebind_ == b.rebind_ && a.retention_ == b.retention_ &&
         a.progress_ == b.progress_;
}

// Options with the window [aFrom, aTo] and everything else at its default.
sync_options Window(int64_t aFrom, int64_t aTo) {
  // Takes the defaults from sync_options itself rather than repeating their values here.
  sync_options options;
  options.from_ = aFrom;
  options.to_ = aTo;
  return options;
}

TEST(SyncOptions, Accepted) {
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  struct accepted_case {
    args_t args;
    sync_options options;
  };
  // Both bounds belong to the window, so 7 to 7 is one second. Leading zeros stay decimal: 0010 is
  // 10, not octal 8. A last= that reaches back past the epoch starts at 0, not at 1765000000 -
  // 1765000001 = -1. A date as upper bound means its last second: 1797465600 + 86399 = 1797551999.
  // 08:00 at +01:00 is 07:00 UTC, 25200 s into the day.
  std::vector<accepted_case> cases = {
      {{"100", "200"}, Window(100, 200)},
      {{"0", "9223372036854775807"}, Window(0, kMax)},
      {{"7", "7"}, Window(7, 7)},
      {{"007", "0010"}, Window(7, 10)},
      {{"last=60"}, Window(kNow - 60, kNow)},
      {{"last=1765000001"}, Window(0, kNow)},
      {{"last=9223372036854775807"}, Window(0, kNow)},
      {{"last=15m"}, Window(kNow - 900, kNow)},
      {{"last=1h"}, Window(kNow - 3600, kNow)},
      // 2026-12-17 whole, and from 08:00 at +01:00 to the epoch's form.
      {{"2026-12-17", "2026-12-17"}, Window(1797465600, 1797551999)},
      {{"2026-12-17T08:00+01:00", "1797494400"},
       Window(1797490800, 1797494400)},
  };
  // The highest distance, page, parallel and deadline accepted; the refused cases hold each of
  // them one higher. Lanes keep their order and duplicates, while a second page= or plate= is
  // refused.
  sync_options all = Window(1, 2);
  all.lanes_ = {"B", "A", "B"};
  all.plate_ = "AB 123";
  all.distance_ = 255;
  all.page_ = 10000;
  all.parallel_ = 16;
  all.deadline_ = 86400;
  all.refresh_ = true;
  cases.push_back(
      {{"1", "2", "lane=B", "plate=AB 123", "lane=A", "distance=255",
        "page=10000", "parallel=16", "deadline=86400", "refresh=1", "lane=B"},
       all});
  // The lowest values accepted, with last= after another option: unlike the two bounds, it need
  // not come first. Page, parallel and deadline are refused at 0, which distance accepts.
  sync_options least = Window(kNow - 5, kNow);
  least.plate_ = "x";
  least.distance_ = 0;
  least.page_ = 1;
  least.parallel_ = 1;
  least.deadline_ = 1;
  cases.push_back({{"page=1", "last=5", "parallel=1", "plate=x", "deadline=1",
                    "distance=0"},
                   least});
  // No window: a catch-up, with its overlap.
  sync_options catchUp;
  catchUp.catch_up_ = true;
  cases.push_back({{}, catchUp});
  // The case above holds its own copy, so catchUp can be changed and used again.
  catchUp.overlap_ = 0;
  catchUp.rebind_ = true;
  catchUp.retention_ = 30;
  catchUp.parallel_ = 8;
  cases.push_back(
      {{"overlap=0", "rebind=1", "retention=30", "parallel=8"}, catchUp});
  sync_options quiet = Window(1, 2);
  quiet.progress_ = false;
  cases.push_back({{"1", "2", "progress=0"}, quiet});
  // Expects the plain window, because progress=1 only spells out the default.
  cases.push_back({{"1", "2", "progress=1"}, Window(1, 2)});
  sync_options kept = Window(1, 2);
  kept.retention_ = 36500;
  cases.push_back({{"1", "2", "retention=36500"}, kept});
  // The framework drops the blanks around '='.
  sync_options blanks = Window(1, 2);
  blanks.page_ = 9;
  cases.push_back({{"1", "2", "page = 9"}, blanks});

  for (const accepted_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    sync_options options;
    std::string problem;
    ASSERT_TRUE(SyncOptions__Parse(c.args, kNow, &options, &problem))
        << problem;
    EXPECT_TRUE(options == c.options);
  }
}

TEST(SyncOptions, Refused) {
  // Bounds count only at the front: after an option, a bare 200 is read as the name of an option,
  // hence "unknown option 200". Names are case-sensitive, so Lane is unknown. The overlap refused
  // here, 31622401, is one second more than 366 days.
  const struct {
    args_t args;
    std::string problem;
  } cases[] = {
      {{"overlap=60", "1", "2"}, "unknown option 1"},
      {{"1", "2", "overlap=60"}, "overlap= with a window"},
      {{"last=5", "overlap=60"}, "overlap= with a window"},
      {{"overlap=31622401"}, "bad value of overlap"},
      {{"lane=A"}, "lane= or plate= without a window"},
      {{"plate=X"}, "lane= or plate= without a window"},
      {{"rebind=0"}, "bad value of rebind"},
      {{"retention=36501"}, "bad value of retention"},
      {{"retention=-1"}, "bad value of retention"},
      {{"100"}, "neither two bounds nor last="},
      {{"100", "200", "300"}, "neither two bounds nor last="},
      {{"100", "page=5", "200"}, "unknown option 200"},
      {{"200", "100"}, "min-ts after max-ts"},
      {{"2026-12-18", "2026-12-17"}, "min-ts after max-ts"},
      {{"2026-02-29", "2026-03-01"}, BadBound("2026-02-29")},
      {{"2026-02-28", "2026-02-29"}, BadBound("2026-02-29")},
      {{"last=1w"}, kBadLast},
      {{"-1", "100"}, BadBound("-1")},
      {{"+1", "100"}, BadBound("+1")},
      {{"1", "100x"}, BadBound("100x")},
      {{"1", " 100"}, BadBound(" 100")},
      {{"1", ""}, BadBound("")},
      {{"0", "9223372036854775808"}, BadBound("9223372036854775808")},
      {{"0", "99999999999999999999999"}, BadBound("99999999999999999999999")},
      {{"last=60", "1", "2"}, "unknown option 1"},
      {{"1", "2", "last=60"}, "last= together with bounds"},
      {{"last=0"}, kBadLast},
      {{"last=9223372036854775808"}, kBadLast},
      {{"last=60", "last=60"}, "repeated option last"},
      {{"1", "2", "page=0"}, "bad value of page"},
      {{"1", "2", "page=10001"}, "bad value of page"},
      {{"1", "2", "page=-5"}, "bad value of page"},
      {{"1", "2", "page=5 "}, "bad value of page"},
      {{"1", "2", "page=0x10"}, "bad value of page"},
      {{"1", "2", "page=5", "page=5"}, "repeated option page"},
      {{"1", "2", "parallel=0"}, "bad value of parallel"},
      {{"1", "2", "parallel=17"}, "bad value of parallel"},
      {{"1", "2", "deadline=0"}, "bad value of deadline"},
      {{"1", "2", "deadline=86401"}, "bad value of deadline"},
      {{"1", "2", "refresh=0"}, "bad value of refresh"},
      {{"1", "2", "refresh=01"}, "bad value of refresh"},
      {{"1", "2", "refresh=yes"}, "bad value of refresh"},
      {{"1", "2", "page=3", "refresh"}, "empty value of refresh"},
      {{"1", "2", "progress=2"}, "bad value of progress"},
      {{"1", "2", "progress=off"}, "bad value of progress"},
      {{"1", "2", "progress=01"}, "bad value of progress"},
      {{"1", "2", "progress=0", "progress=0"}, "repeated option progress"},
      {{"1", "2", "distance=3"}, "distance= without plate="},
      {{"1", "2", "plate=A", "distance=256"}, "bad value of distance"},
      {{"1", "2", "plate="}, "empty value of plate"},
      {{"1", "2", "plate=A", "plate=B"}, "repeated option plate"},
      {{"1", "2", "lane="}, "empty value of lane"},
      {{"1", "2", "Lane=A"}, "unknown option Lane"},
      {{"1", "2", "limit=3"}, "unknown option limit"},
      {{"1", "2", "=3"}, "unknown option "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Filled with a window that no case asks for, so a parser that stores a bound before it finds
    // the problem fails the last check.
    sync_options options = Window(5, 6);
    std::string problem;
    EXPECT_FALSE(SyncOptions__Parse(c.args, kNow, &options, &problem));
    EXPECT_EQ(problem, c.problem);
    EXPECT_TRUE(options == Window(5, 6)) << "changed although refused";
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
