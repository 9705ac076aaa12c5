// "orvim-archive catalog": the catalog made again from the tree alone, from
// the records of its complete events, with no station call.
#ifndef ORVIM_ARCHIVE_CATALOG_REBUILD_H_
#define ORVIM_ARCHIVE_CATALOG_REBUILD_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// Builds a new catalog of the root aRoot, open as aRootFd, in a file of its
// own, then puts it in the place of the root's catalog in one step: with
// SQLite's backup, in one transaction, when the catalog in place can be
// opened, so that its readers see the old catalog or the new one, never a
// half-built one; when it is damaged, as CatalogRebuild__Replace does. The
// station row is the one that state.json keeps (`station_info`), or, in
// an archive whose state keeps none, the old catalog's when it can be
// read. A catalog of a newer schema, one locked beyond the wait, or a
// symbolic link, is left as it is. The caller holds the root's lock.
//
// Writes "summary: events:%llu catalogued:%llu norecord:%llu
// unreadable:%llu" to aOut: event directories seen, events catalogued,
// complete events without a record, and records that could not be read
// (each logged). Returns 0 when every record was read, else 70; 70 also
// when the new catalog cannot be made or put in place (logged), the old one
// then unchanged.
int CatalogRebuild__Run(const std::string& aRoot, int aRootFd, FILE* aOut);

// Builds a new catalog of the root aRoot, open as aRootFd, from the tree,
// with the station row of aState, and puts it in the place of the damaged
// catalog at aNow: the damaged one is kept aside (catalog_aside.h), and
// the new one renamed into place, both flushed. Writes "catalog rebuilt:
// <aReason> (damaged one kept as <name>)" to aOut, and logs it. False
// (logged) when the new catalog cannot be made or put in place. The caller
// holds the root's lock, and has no connection open to the damaged
// catalog.
bool CatalogRebuild__Replace(const std::string& aRoot, int aRootFd,
                             const orvim::archive::ArchiveState& aState,
                             const std::string& aReason, int64_t aNow,
                             FILE* aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_REBUILD_H_
