/*
 * Counts the events and adds up their image bytes in one aggregate query; coalesce turns the NULL
 * that sum gives without rows into 0.
 */
#include "archive/catalog/catalog_totals.h"

namespace Ostrel::Support::Orvim::Archive {

catalog_totals CatalogTotals__Read(const catalog_db& aDb) {
  catalog_statement totals(
      aDb, "SELECT count(*), coalesce(sum(image_bytes), 0) FROM events");
  catalog_totals read;
  if (totals.step()) {
    read.events_ = static_cast<uint64_t>(totals.integer(0));
    read.image_bytes_ = static_cast<uint64_t>(totals.integer(1));
  }
  return read;
}

}  // namespace Ostrel::Support::Orvim::Archive
