// A damaged catalog kept aside for inspection when a new one takes its
// place: renamed, with the files SQLite keeps beside it, and never over a
// catalog kept earlier.
#ifndef ORVIM_ARCHIVE_CATALOG_ASIDE_H_
#define ORVIM_ARCHIVE_CATALOG_ASIDE_H_

#include <cstdint>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// Renames the catalog of the root aRoot, open as aRootFd, to
// "catalog.sqlite.damaged-<aNow>", or to "catalog.sqlite.damaged-<aNow>.<n>"
// with the first n from 2 whose name is free, and its "-wal" and
// "-journal" files to that name with the same ending, so that SQLite
// opens it as it was; removes its "-shm", which SQLite makes again. No
// file of the catalog's name is left, and nothing kept earlier is
// overwritten. Returns the name chosen. Throws internal_error (logged
// "fail: rename <path> (reason)") when a file cannot be renamed.
std::string CatalogAside__Keep(const std::string& aRoot, int aRootFd,
                               int64_t aNow);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_ASIDE_H_
