/*
 * Takes an exclusive flock on a file in a directory that the caller holds open, and keeps it
 * through the open descriptor in fd_. wait repeats take while the answer is busy, and closing the
 * descriptor gives the lock up. The separate query at the end reads the kernel's table and touches
 * no lock.
 */
#include "archive/root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

const char kRootLockName[] = ".orvim-archive.lock";

root_lock::~root_lock() { release(); }

void root_lock::release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

root_lock::result root_lock::wait(int aRootFd, const std::string& aRootPath,
                                  int aSeconds) {
  result taken = take(aRootFd, aRootPath);
  // Ten tries a second, 100 ms apart: 3 seconds give up to 30 more tries after the first. Only
  // busy is tried again, failed returns at once, and 0 seconds means a single try.
  for (int tries = 10 * aSeconds; taken == result::busy && tries > 0; --tries) {
    usleep(100000);
    taken = take(aRootFd, aRootPath);
  }
  return taken;
}

root_lock::result root_lock::take(int aRootFd, const std::string& aRootPath,
                                  const char* aName) {
  // A lock this object already holds is dropped first, even when the new take then fails.
  release();
  const std::string path = aRootPath + "/" + aName;
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would hold the
  // lock on after release.
  fd_ =
      openat(aRootFd, aName, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    // Saved before the logging, which may change errno.
    error_ = errno;
    LOG_WRITE(LOG_ERROR, "fail: open <%s> (%s)", path.c_str(),
              strerror(error_));
    return result::failed;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return result::held;
  if (errno == EWOULDBLOCK) {
    LOG_WRITE(LOG_WARNING, "fail: flock <%s> (busy)", path.c_str());
    return result::busy;
  }
  error_ = errno;
  LOG_WRITE(LOG_ERROR, "fail: flock <%s> (%s)", path.c_str(), strerror(error_));
  return result::failed;
}

bool RootLock__Held(int aRootFd) {
  struct stat file;
  if (fstatat(aRootFd, kRootLockName, &file, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  // A line is "<n>: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode>
  // <start> <end>"; a waiter's line has "->" after its number. The inode
  // alone is compared: on some file systems (overlays) the device that the
  // kernel shows is not the one that stat gives.
  const std::string inode = ":" + std::to_string(file.st_ino);
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, id;
    fields >> number >> kind;
    // A waiter holds nothing, and the arrow shifts its later fields by one.
    if (kind == "->") continue;
    fields >> mode >> access >> pid >> id;
    // The colon in front makes the whole number match: ":234" is not the end of "08:01:1234".
    if (kind == "FLOCK" && id.size() > inode.size() &&
        id.compare(id.size() - inode.size(), inode.size(), inode) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace Ostrel::Support::Orvim::Archive
