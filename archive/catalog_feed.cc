#include "archive/catalog_feed.h"

#include <google/protobuf/util/time_util.h>

#include "archive/catalog/catalog_station.h"
#include "archive/event_record_file.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// A batch is committed after this many events or this long, whichever
// comes first.
constexpr unsigned kBatchEvents = 256;
constexpr std::chrono::seconds kBatchAge(1);

}  // namespace

bool catalog_feed::open(const std::string& aRoot, int aRootFd) {
  root_fd_ = aRootFd;
  if (!db_.open(aRoot + "/" + kCatalogName, catalog_db::access::write)) {
    return false;
  }
  rows_ = std::make_unique<catalog_rows>(db_);
  return true;
}

void catalog_feed::station(
    const com::orvimtek::kelto::KeltoInfoResponse& aInfo) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // In the first batch, committed with the first events rather than alone.
  begin();
  guarded([&] {
    CatalogStation__Put(
        db_, aInfo,
        google::protobuf::util::TimeUtil::ToString(
            google::protobuf::util::TimeUtil::GetCurrentTime()));
  });
}

void catalog_feed::add(const std::string& aDir,
                       const orvim::archive::EventRecord& aRecord,
                       const std::string& aCompletedAt) {
  const std::lock_guard<std::mutex> lock(mutex_);
  begin();
  guarded([&] { rows_->put(aDir, aRecord, aCompletedAt); });
  ++batch_size_;
  commitDue();
}

void catalog_feed::heal(const std::string& aDir) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (rows_->has(aDir)) return;
  }
  orvim::archive::EventRecord record;
  std::string completedAt;
  if (EventRecordFile__Read(root_fd_, aDir, &record, &completedAt) !=
      record_file::read) {
    return;
  }
  LOG_WRITE(LOG_INFO, "done: catalog <%s> (healed)", aDir.c_str());
  add(aDir, record, completedAt);
}

void catalog_feed::commit() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (rolled_back_) {
    LOG_WRITE(LOG_ERROR, "fail: commit <catalog> (a batch was rolled back)");
    throw internal_error();
  }
  commitOpen();
}

void catalog_feed::finish() {
  const std::lock_guard<std::mutex> lock(mutex_);
  commitOpen();
}

bool catalog_feed::damaged() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return db_.damaged();
}

void catalog_feed::guarded(const std::function<void()>& aWrite) {
  try {
    aWrite();
  } catch (const internal_error&) {
    // Rows written in part are never committed: the whole batch goes. Its
    // events are complete on disk, and the next sync heals them.
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    open_batch_ = false;
    batch_size_ = 0;
    rolled_back_ = true;
    throw;
  }
}

void catalog_feed::begin() {
  if (open_batch_) return;
  db_.exec("BEGIN IMMEDIATE");
  open_batch_ = true;
  batch_start_ = std::chrono::steady_clock::now();
}

void catalog_feed::commitDue() {
  if (batch_size_ < kBatchEvents &&
      std::chrono::steady_clock::now() - batch_start_ < kBatchAge) {
    return;
  }
  commitOpen();
}

void catalog_feed::commitOpen() {
  if (!open_batch_) return;
  // The catalog's connection commits with synchronous=FULL (catalog_db):
  // the rows are on stable storage once COMMIT returns.
  guarded([&] { db_.exec("COMMIT"); });
  open_batch_ = false;
  batch_size_ = 0;
}

}  // namespace Ostrel::Support::Orvim::Archive
