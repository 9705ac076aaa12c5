// Whether a state read from "state.json" is one that the archive's own
// commands could have written, so that nothing trusts a state edited or
// damaged into one that would make a command loop, do nothing, or
// overflow its arithmetic on seconds. A pure function on the message.
#ifndef ORVIM_ARCHIVE_STATE_STATE_CHECK_H_
#define ORVIM_ARCHIVE_STATE_STATE_CHECK_H_

#include <cstdint>
#include <string>

#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// How far ahead of the reader's clock a state's seconds may lie: the clock
// of the run that wrote it may have been ahead of the reader's by this.
constexpr int64_t kStateClockSkew = 86400;

// Returns what is wrong with aState read at aNow (seconds since the
// epoch), empty when nothing is: a coverage span that starts before 0 or
// ends before it starts, spans out of order, overlapping or touching, a
// covered or pruned second after aNow + kStateClockSkew (a run covers no
// second after it started, and prunes none after it), or a failed event
// whose dir is not an event directory's name ("<seconds>_<event-id>").
std::string StateCheck__Problem(const orvim::archive::ArchiveState& aState,
                                int64_t aNow);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATE_STATE_CHECK_H_
