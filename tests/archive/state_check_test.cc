// What the archive accepts of a state read from state.json: only what its
// own commands could have written at the time of reading.
#include "archive/state/state_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace Ostrel::Support::Orvim::Archive {
namespace {

using orvim::archive::ArchiveState;

// The time of reading handed to every check, fixed so that results do not depend on the real
// clock. The expected messages spell out seconds derived from it, so changing it means changing
// them too.
constexpr int64_t kNow = 1765872000;
// Adding 1 to this would overflow, so the cases using it probe the edge of the seconds' range.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// The last second accepted, inclusive: the messages give it as 1765958400, which is kNow plus
// 86400.
constexpr int64_t kLatest = kNow + kStateClockSkew;

// Appends the span unchecked, so that a case can build reversed, overlapping or unordered
// coverage; the order of the calls is the order in the state.
void _T_cover(ArchiveState* aState, int64_t aFirst, int64_t aLast) {
  orvim::archive::Span* span = aState->add_coverage();
  span->set_first(aFirst);
  span->set_last(aLast);
}

TEST(StateCheck, AcceptsOnlyWhatACommandCouldHaveWritten) {
  const struct {
    const char* what;
    std::function<void(ArchiveState*)> make;
    // Otherwise only the beginning of the expected text, so a case may stop at "is not".
    std::string problem;  // empty: accepted
  } cases[] = {
      {"the empty state", [](ArchiveState*) {}, ""},
      {"spans in order with seconds between, pruned, failures",
       [](ArchiveState* aState) {
         _T_cover(aState, 0, 10);
         // Second 11 stays uncovered, the smallest gap that keeps two spans apart.
         _T_cover(aState, 12, 20);
         _T_cover(aState, 30, kNow);
         // Negative seconds are accepted here, though not as the start of a span.
         aState->set_pruned_through(-86400);
         aState->add_failures()->set_dir("101_3");
         // The seconds may be negative, and the id reaches the largest unsigned 64-bit value.
         aState->add_failures()->set_dir("-5_18446744073709551615");
       },
       ""},
      {"a span up to the allowance for skew",
       [](ArchiveState* aState) { _T_cover(aState, kNow, kLatest); }, ""},
      {"a span one second past it",
       [](ArchiveState* aState) { _T_cover(aState, kNow, kLatest + 1); },
       "coverage span 1765872000-1765958401 ends after 1765958400"},
      {"a span to the end of time",
       [](ArchiveState* aState) { _T_cover(aState, 0, kMax); },
       "coverage span 0-9223372036854775807 ends after 1765958400"},
      {"a span reversed",
       [](ArchiveState* aState) { _T_cover(aState, 20, 10); },
       "coverage span 20-10 is not a span"},
      {"a span before the epoch",
       [](ArchiveState* aState) { _T_cover(aState, -1, 10); },
       "coverage span -1-10 is not a span"},
      {"spans out of order",
       [](ArchiveState* aState) {
         // Each span is valid alone; only their order is refused.
         _T_cover(aState, 30, 40);
         _T_cover(aState, 10, 20);
       },
       "coverage span 10-20 is not after 30-40 with a second between"},
      {"spans that overlap",
       [](ArchiveState* aState) {
         _T_cover(aState, 10, 20);
         _T_cover(aState, 15, 30);
       },
       "coverage span 15-30 is not after 10-20"},
      {"spans that touch",
       [](ArchiveState* aState) {
         _T_cover(aState, 10, 20);
         // 21 directly follows 20, so no uncovered second separates the two.
         _T_cover(aState, 21, 30);
       },
       "coverage span 21-30 is not after 10-20"},
      {"pruned up to the allowance",
       [](ArchiveState* aState) { aState->set_pruned_through(kLatest); }, ""},
      {"pruned through the last second there is",
       [](ArchiveState* aState) { aState->set_pruned_through(kMax); },
       "pruned through 9223372036854775807, after 1765958400"},
      {"a failure named as no event directory",
       [](ArchiveState* aState) { aState->add_failures()->set_dir("../etc"); },
       "failed event <../etc> is not an event directory's name"},
      {"a failure with no name",
       [](ArchiveState* aState) { aState->add_failures()->set_dir(""); },
       "failed event <> is not"},
      {"a failure whose seconds do not fit",
       [](ArchiveState* aState) {
         // One more than the largest int64_t.
         aState->add_failures()->set_dir("9223372036854775808_1");
       },
       "failed event <9223372036854775808_1> is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveState state;
    c.make(&state);
    const std::string problem = StateCheck__Problem(state, kNow);
    // Compared whole, because an empty prefix would match any problem.
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      // A problem shorter than expected is compared as it is and fails; the full text is printed.
      EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
    }
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
