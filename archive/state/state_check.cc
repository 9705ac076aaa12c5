/*
 * Walks the coverage spans, then the pruned second, then the failed events, and returns a text for
 * the first rule broken. ArchiveState__Read refuses the state on any text but the empty one.
 */
#include "archive/state/state_check.h"

#include "archive/event_dirs.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// "first-last", for a problem's text.
std::string _T_span(const orvim::archive::Span& aSpan) {
  return std::to_string(aSpan.first()) + "-" + std::to_string(aSpan.last());
}

}  // namespace

std::string StateCheck__Problem(const orvim::archive::ArchiveState& aState,
                                int64_t aNow) {
  // No overflow: aNow is the clock's, far from the ends of int64_t.
  const int64_t latest = aNow + kStateClockSkew;
  const auto& coverage = aState.coverage();
  for (int i = 0; i < coverage.size(); ++i) {
    const orvim::archive::Span& span = coverage[i];
    // A span includes both ends, so first equal to last is a valid span of one second.
    if (span.first() < 0 || span.first() > span.last()) {
      return "coverage span " + _T_span(span) + " is not a span";
    }
    if (span.last() > latest) {
      return "coverage span " + _T_span(span) + " ends after " +
             std::to_string(latest);
    }
    // Both spans end at or before latest: last + 1 does not overflow.
    if (i > 0 && span.first() <= coverage[i - 1].last() + 1) {
      return "coverage span " + _T_span(span) + " is not after " +
             _T_span(coverage[i - 1]) + " with a second between";
    }
  }
  // An unset field means nothing to compare.
  if (aState.has_pruned_through() && aState.pruned_through() > latest) {
    return "pruned through " + std::to_string(aState.pruned_through()) +
           ", after " + std::to_string(latest);
  }
  for (const orvim::archive::FailedEvent& failure : aState.failures()) {
    int64_t seconds = 0;
    // Only whether the name parses matters here; the seconds are not used.
    if (!EventDirs__Seconds(failure.dir(), &seconds)) {
      return "failed event <" + failure.dir() +
             "> is not an event directory's name";
    }
  }
  return "";
}

}  // namespace Ostrel::Support::Orvim::Archive
