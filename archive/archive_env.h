// What orvim-archive reads from its environment besides the connection and
// log settings, which it reads as orvim-cli does.
#ifndef ORVIM_ARCHIVE_ARCHIVE_ENV_H_
#define ORVIM_ARCHIVE_ARCHIVE_ENV_H_

#include <string>

namespace Ostrel::Support::Orvim::Archive {

// Sets *aRoot to ROOT_DIR and returns true when it is set to an absolute
// path; there is no default. Otherwise logs "fail: getenv <ROOT_DIR>
// (reason)" at level 1 and returns false.
bool ArchiveEnv__RootDir(std::string* aRoot);

// Sets *aTarget to RPC_TARGET and returns true when it is set and not empty.
// Otherwise logs "fail: getenv <RPC_TARGET> (reason)" at level 1 and
// returns false.
bool ArchiveEnv__Target(std::string* aTarget);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_ARCHIVE_ENV_H_
