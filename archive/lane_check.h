// Whether the lanes that a command's lane= names are the station's: the
// lanes of its identity (GetInfo) as the last sync kept it.
#ifndef ORVIM_ARCHIVE_LANE_CHECK_H_
#define ORVIM_ARCHIVE_LANE_CHECK_H_

#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// The refusal of the first of aAsked that aKnown, the station's lanes in
// its order, does not hold byte for byte: "unknown lane NAME: the station's
// lanes are A, B", the first 20 of them at most ("..., and 3 more"), their
// control characters shown as '?'. Empty when every one is known, and when
// aKnown is empty: a station whose lanes are not known takes any lane.
std::string LaneCheck__Problem(const std::vector<std::string>& aAsked,
                               const std::vector<std::string>& aKnown);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_LANE_CHECK_H_
