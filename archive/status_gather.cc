#include "archive/status_gather.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/catalog_totals.h"
#include "archive/event_dirs.h"
#include "archive/root_lock.h"
#include "archive/state/archive_state.h"
#include "archive/state/coverage.h"
#include "archive/status/status_health.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

using orvim::archive::ArchiveState;
using orvim::archive::Span;
using orvim::archive::StatusReport;

namespace {

// Sets the failures of aState that the tree of the root open as aRootFd
// does not hold complete into *aReport.
void _T_failures(const ArchiveState& aState, int aRootFd,
                 StatusReport* aReport) {
  for (const orvim::archive::FailedEvent& failure : aState.failures()) {
    // A name that is no event directory's is never looked up: it could
    // lead out of the root.
    const std::string& dir = failure.dir();
    if (EventDirs__IsName(dir) && EventDirs__IsComplete(aRootFd, dir)) {
      continue;
    }
    aReport->add_failed_events(dir);
    *aReport->add_failures() = failure;
    if (failure.acknowledged_at() != 0) {
      aReport->set_acknowledged_events(aReport->acknowledged_events() + 1);
      continue;
    }
    aReport->set_failing_events(aReport->failing_events() + 1);
    if (aReport->oldest_failure() == 0 ||
        failure.first_failed() < aReport->oldest_failure()) {
      aReport->set_oldest_failure(failure.first_failed());
    }
  }
}

// Sets what aState says of the root open as aRootFd into *aReport.
void _T_state(const ArchiveState& aState, int aRootFd, StatusReport* aReport) {
  if (aState.has_station()) *aReport->mutable_station() = aState.station();
  if (!aState.coverage().empty()) {
    Span& covered = *aReport->mutable_covered();
    covered.set_first(aState.coverage(0).first());
    covered.set_last(aState.coverage(aState.coverage_size() - 1).last());
  }
  uint64_t gapSeconds = 0;
  for (const Span& gap : Coverage__Gaps(aState.coverage())) {
    // Unsigned, so that no span of a damaged state can overflow.
    gapSeconds += static_cast<uint64_t>(gap.last()) -
                  static_cast<uint64_t>(gap.first()) + 1;
    *aReport->add_gaps() = gap;
  }
  aReport->set_gap_seconds(gapSeconds);
  if (aState.has_pruned_through()) {
    aReport->set_pruned_through(aState.pruned_through());
  }
  _T_failures(aState, aRootFd, aReport);
  if (aState.has_last_run()) *aReport->mutable_last_run() = aState.last_run();
  if (aState.has_last_finished()) {
    *aReport->mutable_last_finished() = aState.last_finished();
  }
  if (aState.has_last_verify()) {
    *aReport->mutable_last_verify() = aState.last_verify();
  }
  // A run in progress holds the root; one that the state shows and that
  // holds nothing was killed.
  if (RootLock__Held(aRootFd)) {
    orvim::archive::RunProgress& running = *aReport->mutable_running();
    if (aState.has_running()) {
      running = aState.running();
    } else {
      // A command that keeps no progress, or a run before its first write.
      running.set_updated(aReport->now());
    }
  } else {
    aReport->set_killed(aState.has_running());
  }
  if (aState.has_last_success()) {
    *aReport->mutable_last_success() = aState.last_success();
  }
  if (aState.has_last_failure()) {
    *aReport->mutable_last_failure() = aState.last_failure();
  }
}

// Sets the catalog's totals of the root aRootPath, open as aRootFd, into
// *aReport.
void _T_catalog(const std::string& aRootPath, int aRootFd,
                StatusReport* aReport) {
  struct stat st;
  if (fstatat(aRootFd, kCatalogName, &st, 0) != 0 && errno == ENOENT) {
    aReport->set_catalog(StatusReport::MISSING);
    return;
  }
  aReport->set_catalog(StatusReport::UNREADABLE);
  catalog_db db;
  if (!db.open(aRootPath + "/" + kCatalogName, catalog_db::access::read)) {
    return;
  }
  try {
    const catalog_totals totals = CatalogTotals__Read(db);
    aReport->set_events(totals.events_);
    aReport->set_image_bytes(totals.image_bytes_);
    aReport->set_catalog(StatusReport::READ);
  } catch (const internal_error&) {
    // Logged; the catalog stays unreadable.
  }
}

// True when the root listed by aRoot holds an entry named like an event
// directory; it stops at the first.
bool _T_has_events(DIR* aRoot) {
  rewinddir(aRoot);
  while (const dirent* entry = readdir(aRoot)) {
    if (EventDirs__IsName(entry->d_name)) return true;
  }
  return false;
}

}  // namespace

StatusReport StatusGather__Read(const std::string& aRootPath, int64_t aNow,
                                int64_t aMaxAge) {
  StatusReport report;
  report.set_root(aRootPath);
  report.set_now(aNow);
  report.set_max_age(aMaxAge);
  const dir_up_t root = EventDirs__Open(AT_FDCWD, aRootPath.c_str(), 0);
  if (!root) {
    // A root not made yet holds nothing; one that cannot be opened is
    // unknown.
    if (errno != ENOENT) {
      LOG_WRITE(LOG_ERROR, "fail: open <%s> (%s)", aRootPath.c_str(),
                strerror(errno));
      report.set_state(StatusReport::UNREADABLE);
      report.set_catalog(StatusReport::UNREADABLE);
    }
    StatusHealth__Judge(&report);
    return report;
  }
  const int rootFd = dirfd(root.get());
  ArchiveState state;
  bool found = false;
  if (!ArchiveState__Read(rootFd, aRootPath, &state, &found)) {
    report.set_state(StatusReport::UNREADABLE);
  } else {
    report.set_state(found ? StatusReport::READ : StatusReport::MISSING);
    _T_state(state, rootFd, &report);
  }
  _T_catalog(aRootPath, rootFd, &report);
  report.set_tree_has_events(_T_has_events(root.get()));
  StatusHealth__Judge(&report);
  return report;
}

}  // namespace Ostrel::Support::Orvim::Archive
