/*
 * Reads settings from the environment anew on each call: the required ones share a helper that
 * logs and throws, while the zone falls back to a default without a log line.
 */
#include "archive/archive_env.h"

#include <cstdlib>

#include "archive/usage_error.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The value of the variable aName; logs and throws usage_error when there
// is none.
std::string _T_getenv(const char* aName) {
  const char* value = getenv(aName);
  // Null is tested first, as the first character can be read only when there is a value.
  const char* problem = value == nullptr   ? "not set"
                        : value[0] == '\0' ? "empty"
                                           : nullptr;
  if (problem != nullptr) {
    LOG_WRITE(LOG_ERROR, "fail: getenv <%s> (%s)", aName, problem);
    throw usage_error(std::string(aName) + " is " + problem);
  }
  LOG_WRITE(LOG_INFO, "done: getenv <%s> (%s)", aName, value);
  return value;
}

}  // namespace

std::string ArchiveEnv__RootDir() {
  std::string root = _T_getenv("ROOT_DIR");
  // The helper has refused an empty value, so there is a first character to test.
  if (root[0] != '/') {
    LOG_WRITE(LOG_ERROR, "fail: getenv <ROOT_DIR> (not absolute: %s)",
              root.c_str());
    throw usage_error("ROOT_DIR is not absolute: " + root);
  }
  return root;
}

std::string ArchiveEnv__Target() { return _T_getenv("RPC_TARGET"); }

std::string ArchiveEnv__Zone() {
  const char* value = getenv("ORVIM_ARCHIVE_TZ");
  // Unset and empty are treated alike here, unlike in the helper.
  return value != nullptr && *value != '\0' ? value : "UTC";
}

}  // namespace Ostrel::Support::Orvim::Archive
