// The coverage of an archive: a set of seconds kept as spans in order, none
// overlapping or touching another (state.proto), and the arithmetic on it.
// Pure functions on a plain list, without threads or files.
#ifndef ORVIM_ARCHIVE_STATE_COVERAGE_H_
#define ORVIM_ARCHIVE_STATE_COVERAGE_H_

#include <cstdint>
#include <vector>

#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

using spans_t = google::protobuf::RepeatedPtrField<orvim::archive::Span>;

// Adds the seconds of aSpan (first <= last) to *aCoverage, merging it with
// every span it overlaps or touches.
void Coverage__Add(spans_t* aCoverage, const orvim::archive::Span& aSpan);

// Removes every second at or before aThrough from *aCoverage.
void Coverage__Drop(spans_t* aCoverage, int64_t aThrough);

// The holes between the first and the last second of aCoverage, in order.
std::vector<orvim::archive::Span> Coverage__Gaps(const spans_t& aCoverage);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATE_COVERAGE_H_
