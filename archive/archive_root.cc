/*
 * Creates and opens the root directory, and holds its descriptor until destruction.
 */
#include "archive/archive_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/fsutils.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

archive_root::~archive_root() {
  if (fd_ >= 0) close(fd_);
}

bool archive_root::open(const std::string& aPath) {
  if (fsutils_create_dir_r(0755, aPath.c_str()) == 0) {
    fd_ = ::open(aPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // Still -1 when creating failed and the open was skipped, so both failures end here.
  if (fd_ < 0) {
    // Saved before logging, which may change errno.
    error_ = errno;
    LOG_WRITE(LOG_ERROR, "fail: mkdir <%s> (%s)", aPath.c_str(),
              strerror(error_));
    return false;
  }
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
