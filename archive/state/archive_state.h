// The archive's state file, "state.json" at its root (state.proto): read
// by every command, written only by a command that holds the root's lock.
// Written whole and durably, so that a reader sees the earlier state or the
// new one, and a power loss never loses a state that was reported written.
#ifndef ORVIM_ARCHIVE_STATE_ARCHIVE_STATE_H_
#define ORVIM_ARCHIVE_STATE_ARCHIVE_STATE_H_

#include <string>

#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// The name of the state file at the root.
extern const char kStateFileName[];

// Reads the state of the root aRootPath, open as aRootFd, into *aState and
// returns true; a root without a state file gives the empty state, with
// *aFound false. Returns false after logging "fail: read <path> (reason)",
// "fail: json <path> (reason)" or "fail: state <path> (what is wrong)" at
// level 1 when the file cannot be read, is not a state, or is not one that
// a command could have written at this time (StateCheck__Problem): nothing
// is guessed. The failed events of an older state (`failed_events`) are
// read into `failures`.
bool ArchiveState__Read(int aRootFd, const std::string& aRootPath,
                        orvim::archive::ArchiveState* aState, bool* aFound);

// Writes aState as the state of the root aRootPath, flushed to stable
// storage with its name. Throws internal_error, logged, when it cannot.
void ArchiveState__Write(const std::string& aRootPath,
                         const orvim::archive::ArchiveState& aState);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATE_ARCHIVE_STATE_H_
