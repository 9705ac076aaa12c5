#include "archive/root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

const char kRootLockName[] = ".orvim-archive.lock";

root_lock::~root_lock() {
  if (fd_ >= 0) close(fd_);
}

root_lock::result root_lock::take(int aRootFd, const std::string& aRootPath,
                                  const char* aName) {
  const std::string path = aRootPath + "/" + aName;
  fd_ =
      openat(aRootFd, aName, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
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

}  // namespace Ostrel::Support::Orvim::Archive
