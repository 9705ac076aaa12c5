// The status report as text for a reader: one "name: value" line each, a
// time as its seconds since the Unix epoch followed by its UTC RFC 3339
// form in parentheses.
#ifndef ORVIM_ARCHIVE_STATUS_STATUS_TEXT_H_
#define ORVIM_ARCHIVE_STATUS_STATUS_TEXT_H_

#include <string>

#include "archive/status/status.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// Returns the text of aReport, whose health is judged, each line ended by
// a line feed:
//   root: <root>
//   station: <name> (uuid <uuid>), bound <time>      or "station: none"
//   coverage: <time> to <time>                       or "coverage: none"
//   gaps: <n> (<s> seconds)
//   gap: <time> to <time>                            one per gap
//   pruned: through <time>                           or "pruned: none"
//   events: <n>, bytes: <n>         or "events: unknown (catalog unreadable)"
//   failed: <dir>                   one per failed event, or "failed: none"
//   last run: <command> ended <time>: ok|failed, exported:<n> failed:<n>
//   last success: <command> ended <time>
//   last failure: <command> ended <time>: <reason>
//   health: ok                      or "health: failing (<problems>, ...)"
// A run never recorded is "none". When the state is unreadable, the lines
// from "station" to "last failure" but "events" are one line, "state:
// unreadable". The station's texts and the others that a file of the root
// gave are shown with every control character as "?", so that no text
// makes a line of its own.
std::string StatusText__Write(const orvim::archive::StatusReport& aReport);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATUS_STATUS_TEXT_H_
