// What a sync tells the catalog: the rows of every event it completes, and
// of every complete event that the catalog lacks, such as one whose rows a
// crash lost between its manifest and the catalog's commit. Rows are
// committed in batches, to bound the cost of commits, and whenever the run
// is about to cover a window (commit()); an event gets its rows only once
// its manifest is written and on stable storage, so the catalog never
// lists an event that the tree does not hold complete.
//
// Thread-safe: every method may be called from any thread.
#ifndef ORVIM_ARCHIVE_CATALOG_FEED_H_
#define ORVIM_ARCHIVE_CATALOG_FEED_H_

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/catalog_rows.h"
#include "archive/record/record.pb.h"
#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

class catalog_feed {
 public:
  catalog_feed() = default;
  catalog_feed(const catalog_feed&) = delete;
  catalog_feed& operator=(const catalog_feed&) = delete;

  // Opens, and creates when missing, the catalog of the root aRoot, open
  // as aRootFd. False (logged) when it cannot be used (catalog_db::open).
  bool open(const std::string& aRoot, int aRootFd);

  // Records what the station said of itself. Throws internal_error (logged)
  // when SQLite fails, as every method below.
  void station(const com::orvimtek::kelto::KeltoInfoResponse& aInfo);

  // Adds, or replaces, the rows of the complete event directory aDir.
  void add(const std::string& aDir, const orvim::archive::EventRecord& aRecord,
           const std::string& aCompletedAt);

  // Adds the rows of the complete event directory aDir from its record on
  // disk when the catalog has none; an event without a record is left out.
  void heal(const std::string& aDir);

  // Commits the rows added so far, on stable storage before it returns,
  // and starts a new batch with the next row: called before a window is
  // added to the archive's coverage, so that the coverage never runs ahead
  // of the catalog. Throws internal_error (logged) when the commit fails,
  // its rows then rolled back, and also once any batch of this object was
  // rolled back: the rows it lost may be a window's that is not covered
  // yet, whose other rows came later.
  void commit();

  // Commits the rows added so far, at the end of a run, whatever was
  // rolled back before. Rows that are not committed when the object goes
  // away are rolled back: their events are complete on disk, and the next
  // sync heals them.
  void finish();

  // True when a statement found the catalog damaged: past what its opening
  // looked at (catalog_db::open).
  bool damaged();

 private:
  // Runs aWrite, which writes into the open batch; when it throws, rolls
  // the batch back and throws again. Holds mutex_.
  void guarded(const std::function<void()>& aWrite);
  // Opens a batch unless one is open; holds mutex_.
  void begin();
  // Commits when the batch is full or old; holds mutex_.
  void commitDue();
  // Commits the open batch, if any, as guarded does; holds mutex_.
  void commitOpen();

  std::mutex mutex_;
  int root_fd_ = -1;
  catalog_db db_;
  std::unique_ptr<catalog_rows> rows_;
  bool open_batch_ = false;
  bool rolled_back_ = false;  // a batch was rolled back
  unsigned batch_size_ = 0;
  std::chrono::steady_clock::time_point batch_start_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_FEED_H_
