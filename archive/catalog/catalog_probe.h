// A cheap look for damage in a catalog, fit for every time it is opened:
// the first and the last entry of every table and index are read, which
// reads the root page of every tree and the pages down to both its ends.
// A damaged page elsewhere is for PRAGMA quick_check to find.
#ifndef ORVIM_ARCHIVE_CATALOG_CATALOG_PROBE_H_
#define ORVIM_ARCHIVE_CATALOG_CATALOG_PROBE_H_

#include <sqlite3.h>

namespace Ostrel::Support::Orvim::Archive {

// Reads both ends of every tree of the open database aDb. Returns SQLITE_OK,
// or the result code of the first read that failed (SQLITE_CORRUPT for a
// damaged page), with SQLite's message on aDb.
int CatalogProbe__Ends(sqlite3* aDb);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CATALOG_PROBE_H_
