/*
 * Moves a database and its companion files to a free name in the same directory, the main file
 * first because the name it gets decides theirs.
 */
#include "archive/catalog_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive/catalog/catalog_db.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Logs "fail: <aWhat> <aRoot>/<aName> (reason)" for errno and throws.
[[noreturn]] void _T_fail(const char* aWhat, const std::string& aRoot,
                          const std::string& aName) {
  LOG_WRITE(LOG_ERROR, "fail: %s <%s/%s> (%s)", aWhat, aRoot.c_str(),
            aName.c_str(), strerror(errno));
  throw internal_error();
}

}  // namespace

std::string CatalogAside__Keep(const std::string& aRoot, int aRootFd,
                               int64_t aNow) {
  const std::string base =
      std::string(kCatalogName) + ".damaged-" + std::to_string(aNow);
  std::string name = base;
  // RENAME_NOREPLACE tests the name and renames in one step. With aNow 100 and that name taken,
  // the next tries end in ".damaged-100.2" and ".damaged-100.3".
  for (int n = 2; renameat2(aRootFd, kCatalogName, aRootFd, name.c_str(),
                            RENAME_NOREPLACE) != 0;
       ++n) {
    // Only a taken name is worth another try; any other error could repeat without end.
    if (errno != EEXIST) _T_fail("rename", aRoot, kCatalogName);
    name = base + "." + std::to_string(n);
  }
  // Either file may be missing. One left behind would lie where SQLite looks for the new catalog's
  // own.
  for (const char* companion : {"-wal", "-journal"}) {
    const std::string from = std::string(kCatalogName) + companion;
    if (renameat(aRootFd, from.c_str(), aRootFd, (name + companion).c_str()) !=
            0 &&
        errno != ENOENT) {
      _T_fail("rename", aRoot, from);
    }
  }
  const std::string shm = std::string(kCatalogName) + "-shm";
  if (unlinkat(aRootFd, shm.c_str(), 0) != 0 && errno != ENOENT) {
    _T_fail("unlink", aRoot, shm);
  }
  return name;
}

}  // namespace Ostrel::Support::Orvim::Archive
