// How much orvim-archive writes to its log, as ORVIM_ARCHIVE_LOG_LEVEL
// asks: "info", the default, keeps errors, warnings and the lines of each
// call and run; "debug" adds a line for every file written. The variable is
// read before the log is opened, so this module logs nothing.
#ifndef ORVIM_ARCHIVE_LOG_LEVEL_H_
#define ORVIM_ARCHIVE_LOG_LEVEL_H_

#include <optional>

namespace Ostrel::Support::Orvim::Archive {

// The name of the variable.
extern const char kLogLevelVariable[];

// The log's highest level that aValue, the variable's value (null when it
// is not set), asks for: LOG_INFO for null, "" or "info", LOG_DEBUG for
// "debug", nothing for any other text (upper case included).
std::optional<int> LogLevel__Parse(const char* aValue);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_LOG_LEVEL_H_
