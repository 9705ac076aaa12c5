// The calls a sync makes to page through a window: which ones, in which
// order, and that every event comes out exactly once whichever events a
// full answer keeps.
#include "archive/window_pager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {
namespace {

// Which events of a window a station keeps when the limit cuts its answer.
enum class keep { earliest, latest, every_other };

// One call as the test saw it.
struct seen_call {
  int64_t from_;
  int64_t to_;
  uint32_t limit_;
  pager_verdict verdict_;
  bool operator==(const seen_call& aOther) const {
    return from_ == aOther.from_ && to_ == aOther.to_ &&
           limit_ == aOther.limit_ && verdict_ == aOther.verdict_;
  }
};

std::ostream& operator<<(std::ostream& aOut, const seen_call& aCall) {
  return aOut << "[" << aCall.from_ << "," << aCall.to_ << "]/" << aCall.limit_
              << "->" << static_cast<int>(aCall.verdict_);
}

// Answers aCall from the sorted event times aEvents as a station does that
// keeps aKeep: at most limit events of the window.
std::vector<int64_t> Answer(const std::vector<int64_t>& aEvents,
                            const pager_call& aCall, keep aKeep) {
  std::vector<int64_t> inside;
  for (const int64_t t : aEvents) {
    if (t >= aCall.window_.from_ && t <= aCall.window_.to_) {
      inside.push_back(t);
    }
  }
  if (inside.size() <= aCall.limit_) return inside;
  switch (aKeep) {
    case keep::earliest:
      inside.resize(aCall.limit_);
      break;
    case keep::latest:
      inside.erase(inside.begin(), inside.end() - aCall.limit_);
      break;
    case keep::every_other: {
      std::vector<int64_t> kept;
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

// Pages through aWindow as a sync does; returns the calls and sets
// *aTaken to the events taken and *aGivenUp to the seconds given up.
std::vector<seen_call> Drive(const std::vector<int64_t>& aEvents,
                             time_window aWindow, uint32_t aPage, keep aKeep,
                             std::vector<int64_t>* aTaken,
                             std::vector<int64_t>* aGivenUp) {
  window_pager pager(aWindow, aPage);
  std::vector<seen_call> calls;
  pager_call call;
  while (pager.next(&call)) {
    const std::vector<int64_t> answer = Answer(aEvents, call, aKeep);
    const pager_verdict verdict = pager.report(answer.size());
    calls.push_back(
        {call.window_.from_, call.window_.to_, call.limit_, verdict});
    if (verdict == pager_verdict::take) {
      aTaken->insert(aTaken->end(), answer.begin(), answer.end());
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

TEST(WindowPager, CallsTable) {
  const struct {
    const char* what;
    std::vector<int64_t> events;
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
       std::vector<int64_t>(10, 100),
       {100, 100},
       1,
       {{100, 100, 1, kRetry}, {100, 100, 10, kGiveUp}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int64_t> taken;
    std::vector<int64_t> givenUp;
    EXPECT_EQ(
        Drive(c.events, c.window, c.page, keep::earliest, &taken, &givenUp),
        c.calls);
  }
}

// Every event is taken exactly once whichever events a full answer keeps,
// except those of the seconds given up.
TEST(WindowPager, EveryEventOnceWhateverTheStationKeeps) {
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const struct {
    const char* what;
    std::vector<int64_t> events;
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
      {"the widest window", {0, 1, kMax - 1, kMax}, {0, kMax}, 1, {}},
  };
  for (const auto& c : cases) {
    for (const keep k : {keep::earliest, keep::latest, keep::every_other}) {
      SCOPED_TRACE(std::string(c.what) + " keep " +
                   std::to_string(static_cast<int>(k)));
      std::vector<int64_t> taken;
      std::vector<int64_t> givenUp;
      Drive(c.events, c.window, c.page, k, &taken, &givenUp);
      std::vector<int64_t> expected;
      for (const int64_t t : c.events) {
        if (std::find(c.given_up.begin(), c.given_up.end(), t) ==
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

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
