// What "orvim-archive status" reports of a root, gathered with nothing but
// reads and without the root's lock, so that it runs beside a sync: the
// state file, the catalog's totals, and the tree for the failed events.
#ifndef ORVIM_ARCHIVE_STATUS_GATHER_H_
#define ORVIM_ARCHIVE_STATUS_GATHER_H_

#include <cstdint>
#include <string>

#include "archive/status/status.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// Returns the report of the root aRootPath, its health judged at aNow with
// aMaxAge (status_health.h): the state of state.json (archive_state.h);
// the run in progress, when a process holds the root's lock
// (RootLock__Held); the catalog's totals (catalog_totals.h); the state's
// failed events that are event directory names and that the tree does not
// hold complete (EventDirs__IsComplete), or that are no such name; and
// whether the tree holds an event directory. A root, state or catalog that
// is not there is MISSING; one that cannot be read or used is UNREADABLE,
// and the log says why.
orvim::archive::StatusReport StatusGather__Read(const std::string& aRootPath,
                                                int64_t aNow, int64_t aMaxAge);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATUS_GATHER_H_
