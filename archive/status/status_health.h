// Whether an archive is well, judged from its status report alone: the
// rule by which "orvim-archive status" ends with 0 or 70.
#ifndef ORVIM_ARCHIVE_STATUS_STATUS_HEALTH_H_
#define ORVIM_ARCHIVE_STATUS_STATUS_HEALTH_H_

#include "archive/status/status.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// Sets aReport's `healthy` and `problems` from its other fields: healthy
// when its state was read, holds a last run that succeeded and a coverage
// without a gap, and its catalog is not unreadable. Otherwise the problems,
// in this order: "state.json unreadable" (and nothing about the runs or the
// coverage, which are then unknown), "no run recorded", "last run failed",
// "coverage has gaps", "catalog unreadable".
void StatusHealth__Judge(orvim::archive::StatusReport* aReport);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATUS_STATUS_HEALTH_H_
