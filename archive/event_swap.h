// Replacing an event directory whole. The new event is written, complete,
// into the root's staging directory (kStagingName) under the event
// directory's own name; one rename(2) then puts it in the event directory's
// place, exchanging the two when the place is taken (RENAME_EXCHANGE), and
// the old directory, now staged, is removed. So a reader, and the tree after
// a crash, find either the old event directory or the new one, never a mix,
// and the old one stays in place until the new one is complete on stable
// storage.
//
// The staging directory belongs to the command that holds the root's lock.
// Thread-safe for distinct event directories.
#ifndef ORVIM_ARCHIVE_EVENT_SWAP_H_
#define ORVIM_ARCHIVE_EVENT_SWAP_H_

#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The name of the staging directory in the root.
extern const char kStagingName[];

// The path at which the new event directory aDirName of the root aRoot is
// written: "<aRoot>/<kStagingName>/<aDirName>".
std::string EventSwap__StagedPath(const std::string& aRoot,
                                  const std::string& aDirName);

// Removes the staging directory of the root aRoot with all it holds, when
// there is one: what an interrupted run left. Throws internal_error, after
// logging "fail: <call> <path> (reason)", when something cannot be removed.
void EventSwap__Clear(const std::string& aRoot);

// Removes the staged directory aDirName with all it holds, when there is
// one. Throws internal_error as EventSwap__Clear.
void EventSwap__Discard(const std::string& aRoot, const std::string& aDirName);

// Puts the staged directory aDirName, complete and on stable storage, in
// the place of the event directory aDirName of the root aRoot, flushes both
// names to stable storage, then removes the old directory. Returns false,
// after logging "fail: rename <path> (not a directory)" and discarding the
// staged one, when something other than a directory (a link, a file)
// stands in the event directory's place, which is left as it is. Throws
// internal_error (logged) when a rename, a flush or a removal fails.
bool EventSwap__Publish(const std::string& aRoot, const std::string& aDirName);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_EVENT_SWAP_H_
