// Forgetting old events: the catalog's rows of every event at or before a
// second, deleted a batch at a time.
#ifndef ORVIM_ARCHIVE_CATALOG_CATALOG_PRUNE_H_
#define ORVIM_ARCHIVE_CATALOG_CATALOG_PRUNE_H_

#include <cstdint>

#include "archive/catalog/catalog_db.h"

namespace Ostrel::Support::Orvim::Archive {

// Deletes from aDb, opened for writing (so that an event's pictures go
// with it), the rows of every event whose directory's seconds are at or
// before aThrough: an event without a time lies at second 0, as its
// directory "0_<id>" does. Each batch of events is one transaction, so
// that the writer's lock is held briefly and a reader sees an event's rows
// whole or not at all. Returns the number of events deleted. Throws
// internal_error (logged) when SQLite fails; the batches committed before
// stay deleted.
uint64_t CatalogPrune__Through(const catalog_db& aDb, int64_t aThrough);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CATALOG_PRUNE_H_
