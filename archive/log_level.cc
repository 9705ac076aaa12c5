/*
 * Maps the variable's text to a log level by exact comparison.
 */
#include "archive/log_level.h"

#include <cstring>

#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

const char kLogLevelVariable[] = "ORVIM_ARCHIVE_LOG_LEVEL";

std::optional<int> LogLevel__Parse(const char* aValue) {
  // Null is tested first, as strcmp must not be given it.
  if (aValue == nullptr || aValue[0] == '\0' ||
      std::strcmp(aValue, "info") == 0) {
    return LOG_INFO;
  }
  if (std::strcmp(aValue, "debug") == 0) return LOG_DEBUG;
  return std::nullopt;
}

}  // namespace Ostrel::Support::Orvim::Archive
