// How much the catalog holds: its events and the bytes of their pictures,
// read in one statement, so that a reader beside a writer sees one
// snapshot.
#ifndef ORVIM_ARCHIVE_CATALOG_CATALOG_TOTALS_H_
#define ORVIM_ARCHIVE_CATALOG_CATALOG_TOTALS_H_

#include <cstdint>

#include "archive/catalog/catalog_db.h"

namespace Ostrel::Support::Orvim::Archive {

struct catalog_totals {
  uint64_t events_ = 0;       // rows of the events table
  uint64_t image_bytes_ = 0;  // the sum of their image_bytes
};

// Reads the totals of aDb. Throws internal_error (logged) when SQLite
// fails.
catalog_totals CatalogTotals__Read(const catalog_db& aDb);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CATALOG_TOTALS_H_
