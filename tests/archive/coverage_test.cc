// The coverage's arithmetic: spans merged when they overlap or touch,
// seconds dropped below a point, and the gaps between spans.
#include "archive/state/coverage.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {
namespace {

using pairs_t = std::vector<std::pair<int64_t, int64_t>>;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Copies the pairs in the order given, without sorting or merging, so a case's starting spans
// reach the tested function exactly as its table row lists them.
spans_t _T_spans(const pairs_t& aPairs) {
  spans_t spans;
  for (const auto& [first, last] : aPairs) {
    orvim::archive::Span& span = *spans.Add();
    span.set_first(first);
    span.set_last(last);
  }
  return spans;
}

// Turns messages back into plain pairs, since generated protobuf messages have no operator== for
// EXPECT_EQ to use.
pairs_t _T_pairs(const spans_t& aSpans) {
  pairs_t pairs;
  for (const orvim::archive::Span& span : aSpans) {
    pairs.emplace_back(span.first(), span.last());
  }
  return pairs;
}

// Both ends of a span are inclusive, which decides what touches: 10-20 and 21-30 leave no second
// out and become 10-30, while 10-20 and 22-30 miss second 21 and stay apart. One addition can join
// several spans: 19-31 reaches into 10-20 and 30-40 and gives 10-40, with 50-60 untouched.
TEST(CoverageTest, AddMergesWhatOverlapsOrTouches) {
  const struct {
    pairs_t before;
    std::pair<int64_t, int64_t> added;
    pairs_t after;
  } cases[] = {
      {{}, {10, 20}, {{10, 20}}},
      {{{10, 20}}, {30, 40}, {{10, 20}, {30, 40}}},
      {{{30, 40}}, {10, 20}, {{10, 20}, {30, 40}}},
      {{{10, 20}}, {21, 30}, {{10, 30}}},
      {{{21, 30}}, {10, 20}, {{10, 30}}},
      {{{10, 20}}, {22, 30}, {{10, 20}, {22, 30}}},
      {{{10, 20}}, {15, 16}, {{10, 20}}},
      {{{10, 20}, {30, 40}, {50, 60}}, {19, 31}, {{10, 40}, {50, 60}}},
      {{{10, 20}, {30, 40}, {50, 60}}, {0, 100}, {{0, 100}}},
      {{{10, 20}, {30, 40}}, {25, 25}, {{10, 20}, {25, 25}, {30, 40}}},
      {{{10, 20}, {22, 30}}, {21, 21}, {{10, 30}}},
      {{{10, 20}}, {70, 80}, {{10, 20}, {70, 80}}},
      // The ends of the seconds, where a second more or less overflows.
      {{{40, 50}}, {30, kMax}, {{30, kMax}}},
      {{{kMax, kMax}}, {10, kMax - 1}, {{10, kMax}}},
      {{{kMax - 1, kMax}}, {10, 20}, {{10, 20}, {kMax - 1, kMax}}},
      {{{-50, -40}}, {kMin, -30}, {{kMin, -30}}},
      {{{kMin, kMin}}, {kMin + 1, 5}, {{kMin, 5}}},
  };
  for (const auto& c : cases) {
    spans_t spans = _T_spans(c.before);
    orvim::archive::Span added;
    added.set_first(c.added.first);
    added.set_last(c.added.second);
    Coverage__Add(&spans, added);
    // The whole list is compared in order, so a span in the wrong place or an absorbed one left
    // behind fails the case too.
    EXPECT_EQ(_T_pairs(spans), c.after)
        << "adding " << c.added.first << "-" << c.added.second;
  }
}

// The point itself is dropped: through 10 cuts 10-20 to 11-20, and through 20 removes it whole.
// Through kMax must leave nothing, though the second after it cannot be represented.
TEST(CoverageTest, DropRemovesEverySecondUpToAPoint) {
  const struct {
    pairs_t before;
    int64_t through;
    pairs_t after;
  } cases[] = {
      {{{10, 20}, {30, 40}}, 5, {{10, 20}, {30, 40}}},
      {{{10, 20}, {30, 40}}, 10, {{11, 20}, {30, 40}}},
      {{{10, 20}, {30, 40}}, 20, {{30, 40}}},
      {{{10, 20}, {30, 40}}, 25, {{30, 40}}},
      {{{10, 20}, {30, 40}}, 35, {{36, 40}}},
      {{{10, 20}, {30, 40}}, 40, {}},
      {{{10, 20}, {30, kMax}}, kMax, {}},
      {{{10, 20}, {30, kMax}}, kMax - 1, {{kMax, kMax}}},
  };
  for (const auto& c : cases) {
    spans_t spans = _T_spans(c.before);
    Coverage__Drop(&spans, c.through);
    EXPECT_EQ(_T_pairs(spans), c.after) << "through " << c.through;
  }
}

TEST(CoverageTest, GapsAreTheHolesBetweenSpans) {
  // Time before the first span or after the last is no gap, so none or one span yields nothing.
  EXPECT_EQ(Coverage__Gaps(_T_spans({})).size(), 0u);
  EXPECT_EQ(Coverage__Gaps(_T_spans({{10, 20}})).size(), 0u);
  spans_t gapsAsSpans;
  for (const auto& gap :
       Coverage__Gaps(_T_spans({{10, 20}, {25, 30}, {32, 40}}))) {
    *gapsAsSpans.Add() = gap;
  }
  // The gaps exclude the spans' own ends: 20 and 25 give 21-24, and 30 and 32 give the single
  // second 31. The parentheses keep the macro from splitting its argument at the commas within the
  // braces.
  EXPECT_EQ(_T_pairs(gapsAsSpans), (pairs_t{{21, 24}, {31, 31}}));
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
