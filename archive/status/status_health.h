// How an archive stands, judged from its status report alone: the rule by
// which "orvim-archive status" names its health and ends with 0, 1 or 70.
#ifndef ORVIM_ARCHIVE_STATUS_STATUS_HEALTH_H_
#define ORVIM_ARCHIVE_STATUS_STATUS_HEALTH_H_

#include "archive/status/status.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// Sets aReport's `health`, `healthy`, `problems` and `last_progress` from
// its other fields, its `now` and its `max_age` (status.proto says what
// each health means; the first that holds is taken). The problems, every
// one that holds, in this order: "state.json unreadable", "running without
// progress since <seconds>", "last run killed", "no run recorded",
// "catalog unreadable", "catalog missing", "last run failed: <reason>",
// "no run finished since <seconds>", "<N> failing events since <seconds>:
// <reason of the oldest>" (without since and reason when they are unknown), "last run fell short: <reason>", "coverage has
// gaps", "last verify found problems".
void StatusHealth__Judge(orvim::archive::StatusReport* aReport);

// The exit status of "status" for aHealth: 0 for OK and RUNNING, 1 for
// DEGRADED, 70 for the others.
int StatusHealth__ExitStatus(orvim::archive::StatusReport::Health aHealth);

// The health's name as status prints it: "ok", "running", "degraded",
// "failing", "stale", "never run".
const char* StatusHealth__Name(orvim::archive::StatusReport::Health aHealth);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATUS_STATUS_HEALTH_H_
