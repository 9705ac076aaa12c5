/*
 * Logs a failed file operation, then throws its error number.
 */
#include "src/kelto/file_failure.h"

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Wim {

void FileFailure__Throw(const char* aCall, const std::string& aPath) {
  // Copied first, since logging may change errno before the throw.
  const int error = errno;
  LOG_WRITE(LOG_ERROR, "fail: %s <%s> (%s)", aCall, aPath.c_str(),
            strerror(error));
  throw file_error(error);
}

}  // namespace Ostrel::Support::Orvim::Wim
