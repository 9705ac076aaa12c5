#include "archive/event_swap.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/event_dirs.h"
#include "core/errors.h"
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

// Opens the directory aName relative to aAtFd, at aPath, never through a
// link; null when there is none.
dir_up_t _T_open(int aAtFd, const char* aName, const std::string& aPath) {
  dir_up_t dir = EventDirs__Open(aAtFd, aName, O_NOFOLLOW);
  if (!dir && errno != ENOENT) _T_fail("opendir", aPath);
  return dir;
}

// Removes the entry aName of the directory open as aAtFd, at aPath, and
// when it is a directory everything in it first; never follows a link.
void _T_remove(int aAtFd, const std::string& aName, const std::string& aPath) {
  if (unlinkat(aAtFd, aName.c_str(), 0) == 0 || errno == ENOENT) return;
  if (errno != EISDIR) _T_fail("unlink", aPath);
  {
    const dir_up_t dir = _T_open(aAtFd, aName.c_str(), aPath);
    if (!dir) return;
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
      errno = 0;
    }
    if (errno != 0) _T_fail("readdir", aPath);
    for (const std::string& name : names) {
      _T_remove(dirfd(dir.get()), name, aPath + "/" + name);
    }
  }
  if (unlinkat(aAtFd, aName.c_str(), AT_REMOVEDIR) != 0) {
    _T_fail("rmdir", aPath);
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
  const dir_up_t root = EventDirs__Open(AT_FDCWD, aRoot.c_str(), 0);
  if (!root) _T_fail("opendir", aRoot);
  _T_remove(dirfd(root.get()), kStagingName, aRoot + "/" + kStagingName);
}

void EventSwap__Discard(const std::string& aRoot, const std::string& aDirName) {
  const std::string staging = aRoot + "/" + kStagingName;
  const dir_up_t dir = _T_open(AT_FDCWD, staging.c_str(), staging);
  if (dir) _T_remove(dirfd(dir.get()), aDirName, staging + "/" + aDirName);
}

bool EventSwap__Publish(const std::string& aRoot, const std::string& aDirName) {
  const dir_up_t root = EventDirs__Open(AT_FDCWD, aRoot.c_str(), 0);
  if (!root) _T_fail("opendir", aRoot);
  const int rootFd = dirfd(root.get());
  const std::string staging = aRoot + "/" + kStagingName;
  const dir_up_t staged = _T_open(rootFd, kStagingName, staging);
  if (!staged) _T_fail("opendir", staging);
  const int stagingFd = dirfd(staged.get());
  const std::string path = aRoot + "/" + aDirName;

  struct stat st;
  unsigned flags = RENAME_NOREPLACE;
  if (fstatat(rootFd, aDirName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      LOG_WRITE(LOG_WARNING, "fail: rename <%s> (not a directory)",
                path.c_str());
      _T_remove(stagingFd, aDirName, staging + "/" + aDirName);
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
  _T_remove(stagingFd, aDirName, staging + "/" + aDirName);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
