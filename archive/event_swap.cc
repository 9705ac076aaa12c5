#include "archive/event_swap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/event_dirs.h"
#include "core/errors.h"
#include "core/fsutils.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

const char kStagingName[] = ".orvim-archive.staging";

namespace {

// Logs that aCall failed on aPath, with errno's reason, and throws.
[[noreturn]] void _T_fail(const char* aCall, const std::string& aPath) {
  LOG_WRITE(LOG_ERROR, "fail: %s <%s> (%s)", aCall, aPath.c_str(),
            strerror(errno));
  throw internal_error();
}

// Removes what stands at aPath, and when it is a directory everything in
// it; a link is removed, never followed.
void _T_remove(const std::string& aPath) {
  struct stat st;
  if (lstat(aPath.c_str(), &st) != 0 && errno == ENOENT) return;
  if (fsutils_rm_r(aPath.c_str()) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: rm <%s>", aPath.c_str());
    throw internal_error();
  }
}

// Flushes the entries of the directory open as aFd, at aPath.
void _T_sync(int aFd, const std::string& aPath) {
  if (fsync(aFd) != 0) _T_fail("fsync", aPath);
}

}  // namespace

std::string EventSwap__StagedPath(const std::string& aRoot,
                                  const std::string& aDirName) {
  return aRoot + "/" + kStagingName + "/" + aDirName;
}

void EventSwap__Clear(const std::string& aRoot) {
  _T_remove(aRoot + "/" + kStagingName);
}

void EventSwap__Discard(const std::string& aRoot, const std::string& aDirName) {
  _T_remove(EventSwap__StagedPath(aRoot, aDirName));
}

bool EventSwap__Publish(const std::string& aRoot, const std::string& aDirName) {
  const dir_up_t root = EventDirs__Open(AT_FDCWD, aRoot.c_str(), 0);
  if (!root) _T_fail("opendir", aRoot);
  const int rootFd = dirfd(root.get());
  const std::string staging = aRoot + "/" + kStagingName;
  const dir_up_t staged = EventDirs__Open(rootFd, kStagingName, O_NOFOLLOW);
  if (!staged) _T_fail("opendir", staging);
  const int stagingFd = dirfd(staged.get());
  const std::string path = aRoot + "/" + aDirName;

  struct stat st;
  unsigned flags = RENAME_NOREPLACE;
  if (fstatat(rootFd, aDirName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      LOG_WRITE(LOG_WARNING, "fail: rename <%s> (not a directory)",
                path.c_str());
      EventSwap__Discard(aRoot, aDirName);
      return false;
    }
    flags = RENAME_EXCHANGE;
  } else if (errno != ENOENT) {
    _T_fail("stat", path);
  }
  if (renameat2(stagingFd, aDirName.c_str(), rootFd, aDirName.c_str(), flags) !=
      0) {
    _T_fail("rename", path);
  }
  _T_sync(rootFd, aRoot);
  _T_sync(stagingFd, staging);
  // The old directory, if there was one, now stands where the new one was
  // staged.
  EventSwap__Discard(aRoot, aDirName);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
