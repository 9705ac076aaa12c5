// The calls a sync makes to page through a window: which ones, in which
// order, and that every event comes out exactly once whichever events a
// full answer keeps.
#include "archive/window_pager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {
namespace {

// Which events of a window a station keeps when the limit cuts its answer.
enum class keep { earliest, latest, every_other };

// Which events a station finds between a request's bounds: seconds or
// whole times compared, `to` included or not.
enum class rule { seconds, seconds_to_excluded, nanos, nanos_to_excluded };
const rule kRules[] = {rule::seconds, rule::seconds_to_excluded, rule::nanos,
                       rule::nanos_to_excluded};

// An event's time.
struct event_time {
  event_time(int64_t aSeconds, int32_t aNanos = 0)  // NOLINT: a time
      : seconds_(aSeconds), nanos_(aNanos) {}
  int64_t seconds_;
  int32_t nanos_;
  bool operator<(const event_time& aOther) const {
    return std::tie(seconds_, nanos_) <
           std::tie(aOther.seconds_, aOther.nanos_);
  }
  bool operator==(const event_time& aOther) const {
    return seconds_ == aOther.seconds_ && nanos_ == aOther.nanos_;
  }
};

std::ostream& operator<<(std::ostream& aOut, const event_time& aTime) {
  return aOut << aTime.seconds_ << "." << aTime.nanos_;
}

// One call as the test saw it.
struct seen_call {
  int64_t from_;
  int64_t to_;
  uint32_t limit_;
  pager_verdict verdict_;
  bool to_counted_ = false;
  bool operator==(const seen_call& aOther) const {
    return from_ == aOther.from_ && to_ == aOther.to_ &&
           limit_ == aOther.limit_ && verdict_ == aOther.verdict_ &&
           to_counted_ == aOther.to_counted_;
  }
};

std::ostream& operator<<(std::ostream& aOut, const seen_call& aCall) {
  return aOut << "[" << aCall.from_ << "," << aCall.to_
              << (aCall.to_counted_ ? ".999999999" : "") << "]/" << aCall.limit_
              << "->" << static_cast<int>(aCall.verdict_);
}

// True when aTime lies between the bounds of aCall's request as a station
// with aRule compares them.
bool Between(const event_time& aTime, const pager_call& aCall, rule aRule) {
  const request_bounds bounds = WindowPager__Bounds(aCall);
  const bool nanos = aRule == rule::nanos || aRule == rule::nanos_to_excluded;
  const event_time from(bounds.from_seconds_, 0);
  const event_time to(bounds.to_seconds_, nanos ? bounds.to_nanos_ : 0);
  const event_time t(aTime.seconds_, nanos ? aTime.nanos_ : 0);
  const bool toIncluded = aRule == rule::seconds || aRule == rule::nanos;
  return !(t < from) && (t < to || (toIncluded && t == to));
}

// Answers aCall from the sorted event times aEvents as a station does that
// finds events with aRule and keeps aKeep: at most limit events.
std::vector<event_time> Answer(const std::vector<event_time>& aEvents,
                               const pager_call& aCall, keep aKeep,
                               rule aRule) {
  std::vector<event_time> inside;
  for (const event_time& t : aEvents) {
    if (Between(t, aCall, aRule)) inside.push_back(t);
  }
  if (inside.size() <= aCall.limit_) return inside;
  switch (aKeep) {
    case keep::earliest:
      inside.erase(inside.begin() + aCall.limit_, inside.end());
      break;
    case keep::latest:
      inside.erase(inside.begin(), inside.end() - aCall.limit_);
      break;
    case keep::every_other: {
      std::vector<event_time> kept;
      for (size_t i = 0; i < inside.size() && kept.size() < aCall.limit_;
           i += 2) {
        kept.push_back(inside[i]);
      }
      for (size_t i = 1; kept.size() < aCall.limit_; i += 2) {
        kept.push_back(inside[i]);
      }
      inside = kept;
      break;
    }
  }
  return inside;
}

// Pages through aWindow as a sync does against a station with aRule and
// aKeep; returns the calls and sets *aTaken to the events taken (those of
// each taken answer that lie in its window's seconds) and *aGivenUp to the
// seconds given up.
std::vector<seen_call> Drive(const std::vector<event_time>& aEvents,
                             time_window aWindow, uint32_t aPage, keep aKeep,
                             rule aRule, std::vector<event_time>* aTaken,
                             std::vector<int64_t>* aGivenUp) {
  window_pager pager(aWindow, aPage);
  std::vector<seen_call> calls;
  pager_call call;
  while (pager.next(&call)) {
    const std::vector<event_time> answer = Answer(aEvents, call, aKeep, aRule);
    const bool nextSecond =
        std::any_of(answer.begin(), answer.end(), [&](const event_time& t) {
          return WindowPager__NextSecond(call.window_, t.seconds_);
        });
    const pager_verdict verdict = pager.report(answer.size(), nextSecond);
    calls.push_back({call.window_.from_, call.window_.to_, call.limit_, verdict,
                     call.to_counted_});
    if (verdict == pager_verdict::take) {
      for (const event_time& t : answer) {
        if (t.seconds_ >= call.window_.from_ &&
            t.seconds_ <= call.window_.to_) {
          aTaken->push_back(t);
        }
      }
    }
    if (verdict == pager_verdict::give_up) {
      aGivenUp->push_back(call.window_.from_);
    }
    EXPECT_LT(calls.size(), 10000u) << "the pager does not end";
    if (calls.size() >= 10000u) break;
  }
  return calls;
}

constexpr pager_verdict kTake = pager_verdict::take;
constexpr pager_verdict kSplit = pager_verdict::split;
constexpr pager_verdict kRetry = pager_verdict::retry;
constexpr pager_verdict kGiveUp = pager_verdict::give_up;

// Against a station that excludes `to`, each call gets exactly the events of
// its window's seconds.
TEST(WindowPager, CallsTable) {
  const struct {
    const char* what;
    std::vector<event_time> events;
    time_window window;
    uint32_t page;
    std::vector<seen_call> calls;
  } cases[] = {
      {"not full: one call",
       {100, 103, 105},
       {100, 107},
       5,
       {{100, 107, 5, kTake}}},
      {"empty window", {}, {100, 107}, 1, {{100, 107, 1, kTake}}},
      {"exactly page events: full, split down to the seconds",
       {100, 101},
       {100, 101},
       2,
       {{100, 101, 2, kSplit}, {100, 100, 2, kTake}, {101, 101, 2, kTake}}},
      {"split points, earliest half first",
       {100, 101, 103, 105, 107},
       {100, 107},
       2,
       {{100, 107, 2, kSplit},
        {100, 103, 2, kSplit},
        {100, 101, 2, kSplit},
        {100, 100, 2, kTake},
        {101, 101, 2, kTake},
        {102, 103, 2, kTake},
        {104, 107, 2, kSplit},
        {104, 105, 2, kTake},
        {106, 107, 2, kTake}}},
      {"odd width: the lower half is the larger",
       {0, 1, 2},
       {0, 2},
       3,
       {{0, 2, 3, kSplit}, {0, 1, 3, kTake}, {2, 2, 3, kTake}}},
      {"one second over the page: asked again with ten times the limit",
       {100, 100, 100},
       {100, 100},
       2,
       {{100, 100, 2, kRetry}, {100, 100, 20, kTake}}},
      {"a crowded second among others: only it is asked again",
       {99, 100, 100, 100, 101},
       {99, 101},
       2,
       {{99, 101, 2, kSplit},
        {99, 100, 2, kSplit},
        {99, 99, 2, kTake},
        {100, 100, 2, kRetry},
        {100, 100, 20, kTake},
        {101, 101, 2, kTake}}},
      {"a page of one: every second with an event is asked again",
       {5, 7},
       {5, 7},
       1,
       {{5, 7, 1, kSplit},
        {5, 6, 1, kSplit},
        {5, 5, 1, kRetry},
        {5, 5, 10, kTake},
        {6, 6, 1, kTake},
        {7, 7, 1, kRetry},
        {7, 7, 10, kTake}}},
      {"full at ten times the page too",
       std::vector<event_time>(10, event_time(100)),
       {100, 100},
       1,
       {{100, 100, 1, kRetry}, {100, 100, 10, kGiveUp}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<event_time> taken;
    std::vector<int64_t> givenUp;
    EXPECT_EQ(Drive(c.events, c.window, c.page, keep::earliest,
                    rule::seconds_to_excluded, &taken, &givenUp),
              c.calls);
  }
}

// Against a station that counts `to`, a call also gets the events of the
// second after its window: they count towards its limit, and a full
// one-second window that holds some is asked again up to its last
// nanosecond.
TEST(WindowPager, CallsWhenTheStationCountsTo) {
  const struct {
    const char* what;
    std::vector<event_time> events;
    keep keep_;
    std::vector<seen_call> calls;
  } cases[] = {
      {"the next second fills a one-second window",
       {100, 101, 101, 101},
       keep::earliest,
       {{100, 101, 2, kSplit},
        {100, 100, 2, kRetry},
        {100, 100, 2, kTake, true},
        {101, 101, 2, kRetry},
        {101, 101, 20, kTake}}},
      {"no next second in the answer: ten times the limit",
       {100, 100, 101, 101},
       keep::earliest,
       {{100, 101, 2, kSplit},
        {100, 100, 2, kRetry},
        {100, 100, 20, kTake},
        {101, 101, 2, kRetry},
        {101, 101, 20, kTake}}},
      {"the last second kept: asked up to its last nanosecond at once",
       {100, 100, 101, 101},
       keep::latest,
       {{100, 101, 2, kSplit},
        {100, 100, 2, kRetry},
        {100, 100, 2, kRetry, true},
        {100, 100, 20, kTake, true},
        {101, 101, 2, kRetry},
        {101, 101, 20, kTake}}},
      {"full up to the last nanosecond too: ten times the limit",
       {{100, 0}, {100, 999999999}, 101},
       keep::latest,
       {{100, 101, 1, kSplit},
        {100, 100, 1, kRetry},
        {100, 100, 1, kRetry, true},
        {100, 100, 10, kTake, true},
        {101, 101, 1, kRetry},
        {101, 101, 10, kTake}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<event_time> taken;
    std::vector<int64_t> givenUp;
    const uint32_t page = c.calls.front().limit_;
    EXPECT_EQ(Drive(c.events, {100, 101}, page, c.keep_, rule::seconds, &taken,
                    &givenUp),
              c.calls);
    EXPECT_EQ(taken, c.events);
  }
}

TEST(WindowPager, BoundsCoverEverySecondOfTheWindow) {
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const struct {
    const char* what;
    pager_call call;
    request_bounds bounds;
  } cases[] = {
      {"to the start of the next second", {{100, 103}, 5}, {100, 104, 0}},
      {"one second", {{100, 100}, 5}, {100, 101, 0}},
      {"counted: to the last nanosecond",
       {{100, 100}, 5, true},
       {100, 100, 999999999}},
      {"before the epoch", {{-5, -1}, 5}, {-5, 0, 0}},
      {"the last second there is",
       {{kMax - 1, kMax}, 5},
       {kMax - 1, kMax, 999999999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const request_bounds bounds = WindowPager__Bounds(c.call);
    EXPECT_EQ(bounds.from_seconds_, c.bounds.from_seconds_);
    EXPECT_EQ(bounds.to_seconds_, c.bounds.to_seconds_);
    EXPECT_EQ(bounds.to_nanos_, c.bounds.to_nanos_);
  }
  EXPECT_TRUE(WindowPager__NextSecond({100, 103}, 104));
  EXPECT_FALSE(WindowPager__NextSecond({100, 103}, 103));
  EXPECT_FALSE(WindowPager__NextSecond({100, 103}, 105));
  EXPECT_FALSE(WindowPager__NextSecond({100, 103}, 99));
  EXPECT_FALSE(WindowPager__NextSecond({0, kMax}, kMax));
  EXPECT_FALSE(
      WindowPager__NextSecond({0, kMax}, std::numeric_limits<int64_t>::min()));
}

// Every event is taken exactly once whichever events a full answer keeps
// and whatever the station's rule for bounds, except those of the seconds
// given up; events at the very start and the very end of a second included.
TEST(WindowPager, EveryEventOnceWhateverTheStationKeeps) {
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const int32_t kLast = 999999999;
  const struct {
    const char* what;
    std::vector<event_time> events;
    time_window window;
    uint32_t page;
    std::vector<int64_t> given_up;
  } cases[] = {
      {"spread", {1, 2, 2, 3, 5, 8, 8, 8, 13, 21, 34, 34, 55}, {0, 60}, 2, {}},
      {"crowded seconds", {7, 7, 7, 7, 7, 9, 9, 9, 9, 9, 9, 9}, {0, 10}, 3, {}},
      {"a second beyond ten pages",
       {4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6},
       {0, 10},
       1,
       {5}},
      {"the widest window",
       {0, 1, kMax - 1, {kMax - 1, kLast}},
       {0, kMax},
       1,
       {}},
      {"the last nanosecond of every second",
       {{1, kLast},
        {2, kLast},
        {3, kLast},
        {4, kLast},
        {5, kLast},
        {6, kLast},
        {7, kLast},
        {8, kLast}},
       {1, 8},
       2,
       {}},
      {"a second at each end of every half",
       {1, {1, kLast}, 4, {4, kLast}, 5, {5, kLast}, 8, {8, kLast}},
       {1, 8},
       1,
       {}},
      {"a crowded second after a quiet one",
       {5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, {7, 1}},
       {0, 10},
       1,
       {6}},
  };
  for (const auto& c : cases) {
    for (const rule r : kRules) {
      for (const keep k : {keep::earliest, keep::latest, keep::every_other}) {
        SCOPED_TRACE(std::string(c.what) + " rule " +
                     std::to_string(static_cast<int>(r)) + " keep " +
                     std::to_string(static_cast<int>(k)));
        std::vector<event_time> taken;
        std::vector<int64_t> givenUp;
        Drive(c.events, c.window, c.page, k, r, &taken, &givenUp);
        std::vector<event_time> expected;
        for (const event_time& t : c.events) {
          if (std::find(c.given_up.begin(), c.given_up.end(), t.seconds_) ==
              c.given_up.end()) {
            expected.push_back(t);
          }
        }
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(givenUp, c.given_up);
      }
    }
  }
}

// The last second there is has no next second to ask up to: a window that
// ends there asks up to its last nanosecond, which a station that counts
// `to` answers whole.
TEST(WindowPager, TheLastSecondThereIs) {
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const std::vector<event_time> events = {{kMax, 0}, {kMax, 999999999}};
  for (const rule r : {rule::seconds, rule::nanos}) {
    std::vector<event_time> taken;
    std::vector<int64_t> givenUp;
    Drive(events, {kMax - 3, kMax}, 1, keep::earliest, r, &taken, &givenUp);
    EXPECT_EQ(taken, events);
    EXPECT_TRUE(givenUp.empty());
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
