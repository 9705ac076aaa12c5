#include "archive/catalog_rebuild.h"

#include <dirent.h>
#include <fcntl.h>
#include <google/protobuf/util/time_util.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/catalog_rows.h"
#include "archive/catalog/catalog_station.h"
#include "archive/catalog_aside.h"
#include "archive/event_dirs.h"
#include "archive/event_record_file.h"
#include "archive/progress/progress.h"
#include "archive/record/event_record.h"
#include "archive/state/archive_state.h"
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
    together = Wim::EventPaths__DirName(EventRecord__Event(records[i])) ==
               aBatch->dirs_[i];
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
  Progress__Start(EventDirs__CountNames(names), "events read");
  for (const std::string& name : names) {
    if (!EventDirs__IsName(name)) continue;
    ++aCounts->events_;
    Progress__Advance();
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

// When the station last answered GetInfo, as far as aState tells: the
// start of the latest sync it records, or aNow when it records none.
std::string _T_asked_at(const orvim::archive::ArchiveState& aState,
                        int64_t aNow) {
  int64_t asked = 0;
  for (const orvim::archive::RunOutcome* run :
       {&aState.last_run(), &aState.last_success(), &aState.last_failure(),
        &aState.last_finished()}) {
    if (run->command() == "sync") asked = std::max(asked, run->started());
  }
  return google::protobuf::util::TimeUtil::ToString(
      google::protobuf::util::TimeUtil::SecondsToTimestamp(asked != 0 ? asked
                                                                      : aNow));
}

// Builds the new catalog at aNewPath, with the station row of aState when
// it keeps the station's identity, else that of the catalog at aOldPath
// when it can be read.
void _T_build(const std::string& aRoot, int aRootFd,
              const std::string& aNewPath, const std::string& aOldPath,
              const orvim::archive::ArchiveState& aState, int64_t aNow,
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
  if (aState.has_station_info()) {
    CatalogStation__Put(fresh, aState.station_info(),
                        _T_asked_at(aState, aNow));
  } else {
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

// Flushes the root aRoot, open as aRootFd, with its names.
void _T_sync_root(const std::string& aRoot, int aRootFd) {
  if (fsync(aRootFd) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: fsync <%s> (%s)", aRoot.c_str(),
              strerror(errno));
    throw internal_error();
  }
}

// Puts the new catalog of the root in the place of the damaged one, which
// is kept aside (catalog_aside.h), and says so on aOut, because of
// aReason.
void _T_replace(const std::string& aRoot, int aRootFd,
                const std::string& aReason, int64_t aNow, FILE* aOut) {
  _T_sync_file(aRootFd, kNewName);
  const std::string aside = CatalogAside__Keep(aRoot, aRootFd, aNow);
  if (renameat(aRootFd, kNewName, aRootFd, kCatalogName) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: rename <%s/%s> (%s)", aRoot.c_str(), kNewName,
              strerror(errno));
    throw internal_error();
  }
  _T_sync_root(aRoot, aRootFd);
  LOG_WRITE(LOG_WARNING, "done: catalog <%s/%s> (rebuilt: %s; kept as %s)",
            aRoot.c_str(), kCatalogName, aReason.c_str(), aside.c_str());
  const std::string line =
      "catalog rebuilt: " + aReason + " (damaged one kept as " + aside + ")\n";
  const progress_pause pause;
  fputs(line.c_str(), aOut);
  fflush(aOut);
}

// Puts the new catalog of the root in the place of the catalog. False
// (logged) when the catalog in place is of a newer schema, stays locked,
// or is not the root's own file.
bool _T_place(const std::string& aRoot, int aRootFd, int64_t aNow, FILE* aOut) {
  std::string problem;
  {
    catalog_db live;
    if (live.open(aRoot + "/" + kCatalogName, catalog_db::access::write)) {
      catalog_db fresh;
      if (!fresh.open(aRoot + "/" + kNewName, catalog_db::access::read)) {
        throw internal_error();
      }
      _T_backup(live, fresh);
      return true;
    }
    // A damaged catalog has no reader to spare: it is replaced. Any other
    // (a newer schema, a lock held too long, a link) is left as it is.
    if (!live.damaged()) return false;
    problem = live.problem();
  }
  // Closed first: SQLite, closing it, would write into the file kept aside
  // and remove its companions by the catalog's name.
  _T_replace(aRoot, aRootFd, problem, aNow, aOut);
  return true;
}

// Builds the new catalog of the root as _T_build does, then puts it in
// place with aPlace; false when it was not put in place (logged). The new
// file is gone either way.
bool _T_rebuild(const std::string& aRoot, int aRootFd,
                const orvim::archive::ArchiveState& aState, int64_t aNow,
                rebuild_counts* aCounts, const std::function<bool()>& aPlace) {
  bool placed = false;
  if (_T_remove_database(aRootFd, kNewName)) {
    try {
      _T_build(aRoot, aRootFd, aRoot + "/" + kNewName,
               aRoot + "/" + kCatalogName, aState, aNow, aCounts);
      placed = aPlace();
    } catch (const internal_error&) {
      // Logged where it was thrown; the catalog in place is unchanged.
    }
    _T_remove_database(aRootFd, kNewName);
  }
  if (!placed) {
    LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (not rebuilt)", aRoot.c_str());
  }
  return placed;
}

// Logs the counts of a rebuild of aRoot.
void _T_log(const std::string& aRoot, const rebuild_counts& aCounts) {
  LOG_WRITE(LOG_INFO,
            "done: catalog <%s> (events:%llu, catalogued:%llu, norecord:%llu, "
            "unreadable:%llu)",
            aRoot.c_str(), aCounts.events_, aCounts.catalogued_,
            aCounts.norecord_, aCounts.unreadable_);
}

}  // namespace

int CatalogRebuild__Run(const std::string& aRoot, int aRootFd, FILE* aOut) {
  // A state that cannot be read (logged) gives no station: the old
  // catalog's row is kept, as before the state kept one.
  orvim::archive::ArchiveState state;
  bool found = false;
  if (!ArchiveState__Read(aRootFd, aRoot, &state, &found)) state.Clear();
  const int64_t now = static_cast<int64_t>(time(nullptr));
  rebuild_counts counts;
  if (!_T_rebuild(aRoot, aRootFd, state, now, &counts,
                  [&] { return _T_place(aRoot, aRootFd, now, aOut); })) {
    return kStatusFailed;
  }
  Progress__Finish();
  char line[200];
  snprintf(line, sizeof line,
           "summary: events:%llu catalogued:%llu norecord:%llu "
           "unreadable:%llu\n",
           counts.events_, counts.catalogued_, counts.norecord_,
           counts.unreadable_);
  fputs(line, aOut);
  fflush(aOut);
  _T_log(aRoot, counts);
  return counts.unreadable_ == 0 ? kStatusDone : kStatusFailed;
}

bool CatalogRebuild__Replace(const std::string& aRoot, int aRootFd,
                             const orvim::archive::ArchiveState& aState,
                             const std::string& aReason, int64_t aNow,
                             FILE* aOut) {
  rebuild_counts counts;
  if (!_T_rebuild(aRoot, aRootFd, aState, aNow, &counts, [&] {
        _T_replace(aRoot, aRootFd, aReason, aNow, aOut);
        return true;
      })) {
    return false;
  }
  _T_log(aRoot, counts);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
