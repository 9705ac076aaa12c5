// "orvim-archive catalog": the catalog made again from the tree alone, from
// the records of its complete events, with no station call.
#ifndef ORVIM_ARCHIVE_CATALOG_REBUILD_H_
#define ORVIM_ARCHIVE_CATALOG_REBUILD_H_

#include <cstdio>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// Builds a new catalog of the root aRoot, open as aRootFd, in a file of its
// own, then puts it in the place of the root's catalog in one step: with
// SQLite's backup, in one transaction, when the catalog in place can be
// opened, so that its readers see the old catalog or the new one, never a
// half-built one; by a rename when it cannot (a damaged file). The station
// row is kept from the old catalog when it can be read. A catalog of a
// newer schema, or one locked beyond the wait, is left as it is. The caller
// holds the root's lock.
//
// Writes "summary: events:%llu catalogued:%llu norecord:%llu
// unreadable:%llu" to aOut: event directories seen, events catalogued,
// complete events without a record, and records that could not be read
// (each logged). Returns 0 when every record was read, else 70; 70 also
// when the new catalog cannot be made or put in place (logged), the old one
// then unchanged.
int CatalogRebuild__Run(const std::string& aRoot, int aRootFd, FILE* aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_REBUILD_H_
