#include "archive/archive_env.h"

#include <cstdlib>
#include <utility>

#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The value of the variable aName, or the reason why there is none.
bool _T_getenv(const char* aName, std::string* aValue) {
  const char* value = getenv(aName);
  const char* problem = value == nullptr   ? "not set"
                        : value[0] == '\0' ? "empty"
                                           : nullptr;
  if (problem != nullptr) {
    LOG_WRITE(LOG_ERROR, "fail: getenv <%s> (%s)", aName, problem);
    return false;
  }
  *aValue = value;
  LOG_WRITE(LOG_INFO, "done: getenv <%s> (%s)", aName, value);
  return true;
}

}  // namespace

bool ArchiveEnv__RootDir(std::string* aRoot) {
  std::string root;
  if (!_T_getenv("ROOT_DIR", &root)) return false;
  if (root[0] != '/') {
    LOG_WRITE(LOG_ERROR, "fail: getenv <ROOT_DIR> (not absolute: %s)",
              root.c_str());
    return false;
  }
  *aRoot = std::move(root);
  return true;
}

bool ArchiveEnv__Target(std::string* aTarget) {
  return _T_getenv("RPC_TARGET", aTarget);
}

}  // namespace Ostrel::Support::Orvim::Archive
