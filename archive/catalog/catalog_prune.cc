#include "archive/catalog/catalog_prune.h"

#include <sqlite3.h>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Events deleted per transaction, with their pictures.
constexpr int64_t kBatch = 1000;

}  // namespace

uint64_t CatalogPrune__Through(const catalog_db& aDb, int64_t aThrough) {
  // Through the index on time: the seconds of an event's directory are
  // those of its time, 0 when it has none (the column is then NULL).
  catalog_statement remove(
      aDb,
      "DELETE FROM events WHERE id IN (SELECT id FROM events"
      " WHERE seconds <= ?1 OR (seconds IS NULL AND ?1 >= 0) LIMIT ?2)");
  uint64_t deleted = 0;
  for (;;) {
    aDb.exec("BEGIN IMMEDIATE");
    int changes = 0;
    try {
      remove.bind(1, aThrough);
      remove.bind(2, kBatch);
      remove.step();
      remove.reset();
      changes = sqlite3_changes(aDb.handle());
      aDb.exec("COMMIT");
    } catch (...) {
      sqlite3_exec(aDb.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    deleted += static_cast<uint64_t>(changes);
    if (changes < kBatch) return deleted;
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
