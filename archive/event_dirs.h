// The event directories of an archive root: which names are theirs, which
// are complete, and listing a directory in the byte-wise order that verify and
// the catalog (SQLite's BINARY collation) share.
#ifndef ORVIM_ARCHIVE_EVENT_DIRS_H_
#define ORVIM_ARCHIVE_EVENT_DIRS_H_

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// True when aName is an event directory's name, "<seconds>_<id>": decimal
// digits, a '-' allowed before the seconds.
bool EventDirs__IsName(const std::string& aName);

// How many names of aNames are event directories' names.
uint64_t EventDirs__CountNames(const std::vector<std::string>& aNames);

// Stores in *aSeconds the seconds of the event directory name aName (the
// event's time, 0 for an event without one) and returns true; false when
// aName is no such name or its seconds do not fit 64 bits.
bool EventDirs__Seconds(const std::string& aName, int64_t* aSeconds);

// Returns true when the event directory aDirName of the root open as
// aRootFd holds a manifest, that is when the event is complete. A link in
// the place of the directory or of the manifest is not followed: such an
// event is not complete, as the write path refuses it too.
bool EventDirs__IsComplete(int aRootFd, const std::string& aDirName);

// An open directory stream, closed when it goes.
using dir_up_t = std::unique_ptr<DIR, int (*)(DIR*)>;

// Opens the directory aName relative to aAtFd with the open(2) flags aFlags
// added (O_NOFOLLOW, say); null, with errno set, when it cannot.
dir_up_t EventDirs__Open(int aAtFd, const char* aName, int aFlags);

// Stores in *aNames the names of aDir that have no leading dot, sorted
// byte-wise. Returns false, with errno set, when the directory cannot be
// read.
bool EventDirs__List(DIR* aDir, std::vector<std::string>* aNames);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_EVENT_DIRS_H_
