#include "archive/catalog_rebuild.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/catalog_rows.h"
#include "archive/catalog/catalog_station.h"
#include "archive/event_dirs.h"
#include "archive/event_record_file.h"
#include "archive/record/event_record.h"
#include "core/errors.h"
#include "log/log.h"
#include "src/kelto/event_paths.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 70;

// The new catalog's name while it is built: a dot file, which no reader
// takes for the catalog.
const char kNewName[] = ".catalog.sqlite.new";

// SQLite's companions of a database file.
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// Removes the database aName of the root and its companions; false (logged)
// when one of them exists and cannot be removed.
bool _T_remove_database(int aRootFd, const std::string& aName) {
  std::vector<std::string> names = {aName};
  for (const char* companion : kCompanions) names.push_back(aName + companion);
  for (const std::string& name : names) {
    if (unlinkat(aRootFd, name.c_str(), 0) != 0 && errno != ENOENT) {
      LOG_WRITE(LOG_ERROR, "fail: unlink <%s> (%s)", name.c_str(),
                strerror(errno));
      return false;
    }
  }
  return true;
}

// The counts of a rebuild.
struct rebuild_counts {
  unsigned long long events_ = 0;
  unsigned long long catalogued_ = 0;
  unsigned long long norecord_ = 0;
  unsigned long long unreadable_ = 0;
};

// Records are parsed this many at a time: the JSON parser's set-up costs
// more than a small record's parsing.
constexpr size_t kBatch = 128;

// The complete events read for one batch: their directories, the times
// they became complete and their records' texts.
struct record_batch {
  std::vector<std::string> dirs_;
  std::vector<std::string> completed_at_;
  std::vector<std::string> texts_;
};

// Writes the rows of the records of aBatch into aRows, parsed together, or
// one by one when that fails, to tell the unreadable ones; empties aBatch.
void _T_put_batch(catalog_rows& aRows, record_batch* aBatch,
                  rebuild_counts* aCounts) {
  std::vector<orvim::archive::EventRecord> records;
  std::string problem;
  bool together = EventRecord__ParseMany(aBatch->texts_, &records, &problem);
  // A record that is not its directory's fails the batch, to be named below.
  for (size_t i = 0; together && i < records.size(); ++i) {
    together = Wim::EventPaths__DirName(records[i].event()) == aBatch->dirs_[i];
  }
  for (size_t i = 0; i < aBatch->dirs_.size(); ++i) {
    const std::string& dir = aBatch->dirs_[i];
    orvim::archive::EventRecord one;
    if (!together && !EventRecordFile__Parse(dir, aBatch->texts_[i], &one)) {
      ++aCounts->unreadable_;
      continue;
    }
    aRows.put(dir, together ? records[i] : one, aBatch->completed_at_[i]);
    ++aCounts->catalogued_;
  }
  *aBatch = record_batch();
}

// Fills the empty catalog aDb with the rows of every complete event of the
// root aRoot, open as aRootFd.
void _T_fill(const catalog_db& aDb, const std::string& aRoot, int aRootFd,
             rebuild_counts* aCounts) {
  const dir_up_t list = EventDirs__Open(aRootFd, ".", 0);
  std::vector<std::string> names;
  if (!list || !EventDirs__List(list.get(), &names)) {
    LOG_WRITE(LOG_ERROR, "fail: opendir <%s> (%s)", aRoot.c_str(),
              strerror(errno));
    throw internal_error();
  }
  catalog_rows rows(aDb);
  aDb.exec("BEGIN");
  record_batch batch;
  for (const std::string& name : names) {
    if (!EventDirs__IsName(name)) continue;
    ++aCounts->events_;
    std::string text;
    std::string completedAt;
    switch (EventRecordFile__ReadText(aRootFd, name, &text, &completedAt)) {
      case record_file::read:
        batch.dirs_.push_back(name);
        batch.completed_at_.push_back(std::move(completedAt));
        batch.texts_.push_back(std::move(text));
        if (batch.dirs_.size() == kBatch) _T_put_batch(rows, &batch, aCounts);
        break;
      case record_file::missing:
        ++aCounts->norecord_;
        break;
      case record_file::unreadable:
        ++aCounts->unreadable_;
        break;
      case record_file::incomplete:
        break;
    }
  }
  _T_put_batch(rows, &batch, aCounts);
  aDb.exec("COMMIT");
}

// Flushes the file aName of the root to stable storage.
void _T_sync_file(int aRootFd, const std::string& aName) {
  const int fd = openat(aRootFd, aName.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && fsync(fd) == 0;
  const int error = errno;
  if (fd >= 0) close(fd);
  if (!synced) {
    LOG_WRITE(LOG_ERROR, "fail: fsync <%s> (%s)", aName.c_str(),
              strerror(error));
    throw internal_error();
  }
}

// Builds the new catalog at aNewPath, keeping the station row of the
// catalog at aOldPath when it can be read.
void _T_build(const std::string& aRoot, int aRootFd,
              const std::string& aNewPath, const std::string& aOldPath,
              rebuild_counts* aCounts) {
  catalog_db fresh;
  if (!fresh.open(aNewPath, catalog_db::access::fresh)) {
    throw internal_error();
  }
  // A file that nobody reads yet needs neither journal nor syncs; it is
  // flushed once, whole, before it is put in place.
  fresh.exec("PRAGMA journal_mode=OFF");
  fresh.exec("PRAGMA synchronous=OFF");
  _T_fill(fresh, aRoot, aRootFd, aCounts);
  {
    catalog_db old;
    if (old.open(aOldPath, catalog_db::access::read)) {
      CatalogStation__CopyFrom(fresh, aOldPath);
    }
  }
  fresh.exec("PRAGMA journal_mode=WAL");
}

// Copies the catalog aFrom over the open catalog aTo in one transaction.
void _T_backup(const catalog_db& aTo, const catalog_db& aFrom) {
  sqlite3_backup* backup =
      sqlite3_backup_init(aTo.handle(), "main", aFrom.handle(), "main");
  if (backup == nullptr) aTo.raise("backup");
  const int result = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (result != SQLITE_DONE) aTo.raise("backup");
}

// Puts the new catalog aNewName of the root in the place of the catalog.
// False (logged) when the catalog in place is of a newer schema or stays
// locked.
bool _T_place(const std::string& aRoot, int aRootFd) {
  const std::string oldPath = aRoot + "/" + kCatalogName;
  const std::string newPath = aRoot + "/" + kNewName;
  catalog_db live;
  if (live.open(oldPath, catalog_db::access::write)) {
    catalog_db fresh;
    if (!fresh.open(newPath, catalog_db::access::read)) throw internal_error();
    _T_backup(live, fresh);
    return true;
  }
  // A damaged catalog has no reader to spare: it is replaced. Any other
  // (a newer schema, a lock held too long) is left as it is.
  if (!live.damaged()) return false;
  LOG_WRITE(LOG_WARNING, "done: catalog <%s> (replaced, unreadable)",
            oldPath.c_str());
  _T_sync_file(aRootFd, kNewName);
  if (!_T_remove_database(aRootFd, kCatalogName) ||
      renameat(aRootFd, kNewName, aRootFd, kCatalogName) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: rename <%s> (%s)", oldPath.c_str(),
              strerror(errno));
    throw internal_error();
  }
  if (fsync(aRootFd) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: fsync <%s> (%s)", aRoot.c_str(),
              strerror(errno));
    throw internal_error();
  }
  return true;
}

}  // namespace

int CatalogRebuild__Run(const std::string& aRoot, int aRootFd, FILE* aOut) {
  rebuild_counts counts;
  bool placed = false;
  if (_T_remove_database(aRootFd, kNewName)) {
    try {
      _T_build(aRoot, aRootFd, aRoot + "/" + kNewName,
               aRoot + "/" + kCatalogName, &counts);
      placed = _T_place(aRoot, aRootFd);
    } catch (const internal_error&) {
      // Logged where it was thrown; the catalog in place is unchanged.
    }
    _T_remove_database(aRootFd, kNewName);
  }
  if (!placed) {
    LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (not rebuilt)", aRoot.c_str());
    return kStatusFailed;
  }
  char line[200];
  snprintf(line, sizeof line,
           "summary: events:%llu catalogued:%llu norecord:%llu "
           "unreadable:%llu\n",
           counts.events_, counts.catalogued_, counts.norecord_,
           counts.unreadable_);
  fputs(line, aOut);
  fflush(aOut);
  LOG_WRITE(LOG_INFO,
            "done: catalog <%s> (events:%llu, catalogued:%llu, norecord:%llu, "
            "unreadable:%llu)",
            aRoot.c_str(), counts.events_, counts.catalogued_, counts.norecord_,
            counts.unreadable_);
  return counts.unreadable_ == 0 ? kStatusDone : kStatusFailed;
}

}  // namespace Ostrel::Support::Orvim::Archive
