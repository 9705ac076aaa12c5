// Which windows a sync asks for: the window given, or for a catch-up the
// coverage's gaps and its end less the overlap, never what was pruned; the
// root's station recognised by uuid, or by name without one; and the
// windows a run completes, whichever thread finishes their last event.
#include "archive/sync_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/coverage_ledger.h"
#include "archive/station_binding.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

using pairs_t = std::vector<std::pair<int64_t, int64_t>>;

// Small enough to follow by hand: a coverage that ends at 90000, less an overlap of 3600, is asked
// again from 86400 up to this second.
const int64_t kNow = 100000;

// Spans are stored in the order given, both ends included. Without aPruned the field stays unset,
// which is not the same as pruned through second 0.
orvim::archive::ArchiveState _T_state(const pairs_t& aCoverage,
                                      std::optional<int64_t> aPruned) {
  orvim::archive::ArchiveState state;
  for (const auto& [first, last] : aCoverage) {
    orvim::archive::Span& span = *state.add_coverage();
    span.set_first(first);
    span.set_last(last);
  }
  if (aPruned) state.set_pruned_through(*aPruned);
  return state;
}

// Turns the windows into pairs, which the framework can compare and print without operators for
// time_window.
pairs_t _T_pairs(const std::vector<time_window>& aWindows) {
  pairs_t pairs;
  for (const time_window& window : aWindows) {
    pairs.emplace_back(window.from_, window.to_);
  }
  return pairs;
}

TEST(SyncPlan, ACatchUpAsksForTheGapsAndTheEndLessTheOverlap) {
  // A gap runs from the second after one span to the second before the next: 2000 and 3001 leave
  // 2001 to 3000. The end window starts at the last covered second less the overlap, but not below
  // 0 and not before the second after the pruned one: 30000 - 3600 = 26400 becomes 28001 when
  // 28000 is pruned. It swallows a gap it touches, so 87001 to 88000 vanishes into 86400 to now.
  // It is left out when it would start after now, as 107200 - 3600 = 103600 does. The last row has
  // no second after the pruned one, since adding 1 would overflow.
  const struct {
    const char* what;
    pairs_t coverage;
    std::optional<int64_t> pruned;
    uint32_t overlap;
    pairs_t windows;
  } cases[] = {
      {"one span", {{1000, 90000}}, std::nullopt, 3600, {{86400, kNow}}},
      {"no overlap", {{1000, 90000}}, std::nullopt, 0, {{90000, kNow}}},
      {"an overlap longer than the coverage",
       {{1000, 2000}},
       std::nullopt,
       3600,
       {{0, kNow}}},
      {"gaps first, oldest first",
       {{1000, 2000}, {3001, 4000}, {5001, 90000}},
       std::nullopt,
       3600,
       {{2001, 3000}, {4001, 5000}, {86400, kNow}}},
      {"a gap that reaches into the overlap is asked with the end",
       {{1000, 2000}, {89001, 90000}},
       std::nullopt,
       3600,
       {{2001, kNow}}},
      {"a gap that the end reaches is merged with it",
       {{1000, 87000}, {88001, 90000}},
       std::nullopt,
       3600,
       {{86400, kNow}}},
      {"nothing pruned is asked again",
       {{1000, 2000}, {3001, 4000}, {5001, 90000}},
       3500,
       3600,
       {{4001, 5000}, {86400, kNow}}},
      {"everything pruned: from the pruned span on",
       {},
       50000,
       3600,
       {{50001, kNow}}},
      {"an end less overlap before the pruned span",
       {{20000, 30000}},
       28000,
       3600,
       {{28001, kNow}}},
      {"a coverage that ends after now: only its gaps",
       {{1000, 2000}, {3001, kNow + 7200}},
       std::nullopt,
       3600,
       {{2001, 3000}}},
      {"pruned through the last second there is: nothing",
       {{1000, 2000}, {3001, 4000}},
       9223372036854775807,
       3600,
       {}},
  };
  sync_options options;
  options.catch_up_ = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options.overlap_ = c.overlap;
    std::vector<time_window> windows;
    std::string problem;
    ASSERT_TRUE(SyncPlan__Windows(options, _T_state(c.coverage, c.pruned), kNow,
                                  &windows, &problem))
        << problem;
    EXPECT_EQ(_T_pairs(windows), c.windows);
  }
}

// The window 5 to 7 is covered already and lies before the pruned second 10, yet it is asked
// unchanged: coverage and pruning limit catch-ups only.
TEST(SyncPlan, AGivenWindowIsAskedAsItIsAndACatchUpNeedsACoverage) {
  sync_options options;
  options.from_ = 5;
  options.to_ = 7;
  std::vector<time_window> windows;
  std::string problem;
  ASSERT_TRUE(SyncPlan__Windows(options, _T_state({{1, 1000}}, 10), kNow,
                                &windows, &problem));
  EXPECT_EQ(_T_pairs(windows), (pairs_t{{5, 7}}));

  // The options still hold 5 to 7, but a catch-up does not fall back on them. With neither a
  // coverage nor a pruned second it has nowhere to start.
  options.catch_up_ = true;
  EXPECT_FALSE(SyncPlan__Windows(options, _T_state({}, std::nullopt), kNow,
                                 &windows, &problem));
  EXPECT_EQ(problem,
            "no coverage yet: give a window for the first import (sync "
            "<min-ts> <max-ts>)");
}

TEST(StationBinding, TheRootsStationIsKnownByUuidOrByNameWithoutOne) {
  // A bound uuid decides alone: a new name is still the same station, and another or missing uuid
  // is another one. Bound by name only, the name decides, even if the station now reports a uuid
  // (u9).
  const struct {
    const char* bound_uuid;
    const char* bound_name;
    const char* uuid;
    const char* name;
    station_match match;
  } cases[] = {
      {"", "", "u1", "A", station_match::unbound},
      {"u1", "A", "u1", "A", station_match::same},
      {"u1", "A", "u1", "renamed", station_match::same},
      {"u1", "A", "u2", "A", station_match::other},
      {"u1", "A", "", "A", station_match::other},
      {"", "A", "", "A", station_match::same},
      {"", "A", "", "B", station_match::other},
      {"", "A", "u9", "A", station_match::same},
  };
  for (const auto& c : cases) {
    orvim::archive::StationIdentity bound;
    bound.set_uuid(c.bound_uuid);
    bound.set_name(c.bound_name);
    com::orvimtek::kelto::KeltoInfoResponse info;
    info.set_uuid(c.uuid);
    info.set_name(c.name);
    EXPECT_EQ(StationBinding__Match(bound, info), c.match)
        << c.bound_uuid << "/" << c.bound_name << " vs " << c.uuid << "/"
        << c.name;
  }
}

TEST(CoverageLedger, AWindowIsCompleteOnceItsLastEventIsBarItsFailedSeconds) {
  pairs_t complete;
  // Called from within finish or close, so the result can be checked right after either. The
  // vector is declared before the ledger that refers to it and so outlives it.
  coverage_ledger ledger([&complete](const time_window& aWindow) {
    complete.emplace_back(aWindow.from_, aWindow.to_);
  });
  // Its events finish before and after the pager has handed them all out.
  const uint64_t first = ledger.open({1, 10});
  ledger.wait(first);
  ledger.wait(first);
  ledger.finish(first, 3, true);
  // One of the two events is still open, so closing reports nothing; the finish below does.
  ledger.close(first);
  EXPECT_TRUE(complete.empty());
  ledger.finish(first, 4, true);
  EXPECT_EQ(complete, (pairs_t{{1, 10}}));

  // Nothing to fetch: complete when closed.
  ledger.close(ledger.open({11, 20}));
  EXPECT_EQ(complete, (pairs_t{{1, 10}, {11, 20}}));

  // One event still waits: nothing yet.
  const uint64_t waiting = ledger.open({41, 50});
  ledger.wait(waiting);
  ledger.close(waiting);
  EXPECT_EQ(complete, (pairs_t{{1, 10}, {11, 20}}));
}

TEST(CoverageLedger, AFailedEventLeavesOutItsOwnSecondOnly) {
  const struct {
    const char* what;
    int64_t from, to;
    // The first list is announced with wait and finished as failed; the second is reported by fail
    // alone, with no wait to balance.
    std::vector<int64_t> fetched_failed, refused;  // seconds
    pairs_t complete;
  } cases[] = {
      {"one in the middle", 21, 30, {25}, {}, {{21, 24}, {26, 30}}},
      {"the first second", 21, 30, {21}, {}, {{22, 30}}},
      {"the last second", 21, 30, {30}, {}, {{21, 29}}},
      {"two in one second", 21, 30, {25, 25}, {}, {{21, 24}, {26, 30}}},
      {"next to each other", 21, 30, {25}, {26}, {{21, 24}, {27, 30}}},
      {"under one name, never fetched", 21, 30, {}, {23}, {{21, 22}, {24, 30}}},
      {"every second", 5, 6, {5}, {6}, {}},
      {"a window of one second", 7, 7, {7}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pairs_t complete;
    coverage_ledger ledger([&complete](const time_window& aWindow) {
      complete.emplace_back(aWindow.from_, aWindow.to_);
    });
    const uint64_t id = ledger.open({c.from, c.to});
    for (const int64_t second : c.refused) ledger.fail(id, second);
    for (size_t i = 0; i < c.fetched_failed.size(); ++i) ledger.wait(id);
    // A complete event beside the failed ones changes nothing.
    ledger.wait(id);
    // Finishes in the window's first second, which some rows also list as failed: one success does
    // not win back a second in which another event failed.
    ledger.finish(id, c.from, true);
    for (const int64_t second : c.fetched_failed) {
      ledger.finish(id, second, false);
    }
    // Every wait has its finish by now, so it is this call that reports the pieces.
    ledger.close(id);
    EXPECT_EQ(complete, c.complete);
  }
}

TEST(CoverageLedger, AWindowSeenOnlyInPartIsNeverComplete) {
  pairs_t complete;
  coverage_ledger ledger([&complete](const time_window& aWindow) {
    complete.emplace_back(aWindow.from_, aWindow.to_);
  });
  // A filtered run's window, with and without events.
  const uint64_t empty = ledger.open({31, 40});
  // Without a second, fail rules out the whole window, so even a close with no events reports
  // nothing.
  ledger.fail(empty);
  ledger.close(empty);
  const uint64_t full = ledger.open({41, 50});
  ledger.fail(full);
  ledger.wait(full);
  ledger.finish(full, 45, true);
  ledger.close(full);
  EXPECT_TRUE(complete.empty());
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
