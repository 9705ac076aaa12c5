// What orvim-archive reads from its environment besides the connection and
// log settings, which it reads as orvim-cli does.
#ifndef ORVIM_ARCHIVE_ARCHIVE_ENV_H_
#define ORVIM_ARCHIVE_ARCHIVE_ENV_H_

#include <string>

namespace Ostrel::Support::Orvim::Archive {

// Returns ROOT_DIR when it is set to an absolute path; there is no default.
// Otherwise logs "fail: getenv <ROOT_DIR> (reason)" at level 1 and throws
// usage_error: "ROOT_DIR is not set", "ROOT_DIR is empty" or "ROOT_DIR is
// not absolute: <value>".
std::string ArchiveEnv__RootDir();

// Returns RPC_TARGET when it is set and not empty. Otherwise logs "fail:
// getenv <RPC_TARGET> (reason)" at level 1 and throws usage_error:
// "RPC_TARGET is not set" or "RPC_TARGET is empty".
std::string ArchiveEnv__Target();

// Returns ORVIM_ARCHIVE_TZ, the time zone that questions and the report cut
// days and hours in unless tz= names another; "UTC" when it is not set or
// empty.
std::string ArchiveEnv__Zone();

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_ARCHIVE_ENV_H_
