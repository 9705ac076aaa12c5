#include "archive/state/coverage.h"

#include <algorithm>

namespace Ostrel::Support::Orvim::Archive {

using orvim::archive::Span;

namespace {

// True when a second lies between aLast and aFirst, a later second: the
// spans that end at aLast and start at aFirst neither overlap nor touch.
// Never overflows, whatever the seconds.
bool _T_apart(int64_t aLast, int64_t aFirst) {
  return aLast < aFirst && aLast + 1 < aFirst;
}

}  // namespace

void Coverage__Add(spans_t* aCoverage, const Span& aSpan) {
  Span merged = aSpan;
  spans_t kept;
  bool placed = false;
  for (const Span& span : *aCoverage) {
    // Touching spans merge: the seconds between them are none.
    if (_T_apart(span.last(), merged.first())) {
      *kept.Add() = span;
    } else if (_T_apart(merged.last(), span.first())) {
      if (!placed) *kept.Add() = merged;
      placed = true;
      *kept.Add() = span;
    } else {
      merged.set_first(std::min(merged.first(), span.first()));
      merged.set_last(std::max(merged.last(), span.last()));
    }
  }
  if (!placed) *kept.Add() = merged;
  aCoverage->Swap(&kept);
}

void Coverage__Drop(spans_t* aCoverage, int64_t aThrough) {
  spans_t kept;
  for (const Span& span : *aCoverage) {
    if (span.last() <= aThrough) continue;
    Span& left = *kept.Add();
    left = span;
    left.set_first(std::max(span.first(), aThrough + 1));
  }
  aCoverage->Swap(&kept);
}

std::vector<Span> Coverage__Gaps(const spans_t& aCoverage) {
  std::vector<Span> gaps;
  for (int i = 1; i < aCoverage.size(); ++i) {
    Span& gap = gaps.emplace_back();
    gap.set_first(aCoverage[i - 1].last() + 1);
    gap.set_last(aCoverage[i].first() - 1);
  }
  return gaps;
}

}  // namespace Ostrel::Support::Orvim::Archive
