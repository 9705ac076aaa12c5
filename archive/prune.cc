#include "archive/prune.h"

#include <fcntl.h>
#include <google/protobuf/util/time_util.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/catalog_prune.h"
#include "archive/event_dirs.h"
#include "archive/progress/progress.h"
#include "archive/state/archive_state.h"
#include "archive/state/coverage.h"
#include "core/errors.h"
#include "core/fsutils.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

using orvim::archive::ArchiveState;

const char kPrunedName[] = ".pruned";

namespace {

// Removes kPrunedName of the root aRootPath, open as aRootFd, with all it
// holds; true when it is gone, false (logged) when it cannot be removed.
bool _T_remove_pruned(const std::string& aRootPath, int aRootFd) {
  struct stat st;
  if (fstatat(aRootFd, kPrunedName, &st, AT_SYMLINK_NOFOLLOW) != 0 &&
      errno == ENOENT) {
    return true;
  }
  const std::string path = aRootPath + "/" + kPrunedName;
  if (fsutils_rm_r(path.c_str()) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: rm <%s>", path.c_str());
    return false;
  }
  return true;
}

// Deletes the catalog's rows of the events at or before aThrough, when the
// root aRootPath, open as aRootFd, has a catalog; returns how many.
uint64_t _T_catalog(const std::string& aRootPath, int aRootFd,
                    int64_t aThrough) {
  struct stat st;
  if (fstatat(aRootFd, kCatalogName, &st, 0) != 0 && errno == ENOENT) {
    return 0;
  }
  catalog_db db;
  if (!db.open(aRootPath + "/" + kCatalogName, catalog_db::access::write)) {
    throw internal_error();
  }
  return CatalogPrune__Through(db, aThrough);
}

// The bytes of the regular files in the directory aName of aDirFd; none
// when it is no directory. No link is followed.
uint64_t _T_bytes(int aDirFd, const char* aName) {
  const dir_up_t dir = EventDirs__Open(aDirFd, aName, O_NOFOLLOW);
  if (!dir) return 0;
  uint64_t bytes = 0;
  while (const dirent* entry = readdir(dir.get())) {
    struct stat st;
    if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        S_ISREG(st.st_mode)) {
      bytes += static_cast<uint64_t>(st.st_size);
    }
  }
  return bytes;
}

// Renames every event directory of the root aRootPath, open as aRootFd, at
// or before aThrough into the directory open as aPrunedFd, counting them
// into *aCounts; false (logged) when the root cannot be read or one cannot
// be renamed.
bool _T_take_out(const std::string& aRootPath, int aRootFd, int aPrunedFd,
                 int64_t aThrough, prune_counts* aCounts) {
  const dir_up_t root = EventDirs__Open(aRootFd, ".", 0);
  if (!root) {
    LOG_WRITE(LOG_ERROR, "fail: opendir <%s> (%s)", aRootPath.c_str(),
              strerror(errno));
    return false;
  }
  bool done = true;
  // Entries leave the directory while it is read, which never makes
  // readdir skip or repeat the others.
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(root.get());
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    int64_t seconds = 0;
    if (!EventDirs__Seconds(name, &seconds) || seconds > aThrough) continue;
    if (renameat(aRootFd, name, aPrunedFd, name) != 0) {
      LOG_WRITE(LOG_ERROR, "fail: rename <%s/%s> (%s)", aRootPath.c_str(), name,
                strerror(errno));
      done = false;
      continue;
    }
    ++aCounts->events_;
    aCounts->bytes_ += _T_bytes(aPrunedFd, name);
    Progress__Advance();
  }
  if (errno != 0) {
    LOG_WRITE(LOG_ERROR, "fail: readdir <%s> (%s)", aRootPath.c_str(),
              strerror(errno));
    return false;
  }
  return done;
}

// Removes the events taken out into kPrunedName of the root aRootPath,
// open as aRootFd, one at a time, so that the progress line follows the
// longest part of a prune. One that cannot be removed is left for
// _T_remove_pruned, which says so.
void _T_remove_each(const std::string& aRootPath, int aRootFd,
                    uint64_t aEvents) {
  const dir_up_t pruned = EventDirs__Open(aRootFd, kPrunedName, O_NOFOLLOW);
  std::vector<std::string> names;
  if (!pruned || !EventDirs__List(pruned.get(), &names)) return;
  Progress__Start(aEvents, "events removed");
  const std::string path = aRootPath + "/" + kPrunedName + "/";
  for (const std::string& name : names) {
    fsutils_rm_r((path + name).c_str());
    Progress__Advance();
  }
}

// Takes the events at or before aThrough out of the tree of the root
// aRootPath, open as aRootFd, and removes them; false (logged) when one is
// left in the tree or in kPrunedName.
bool _T_tree(const std::string& aRootPath, int aRootFd, int64_t aThrough,
             prune_counts* aCounts) {
  const std::string path = aRootPath + "/" + kPrunedName;
  if (mkdirat(aRootFd, kPrunedName, 0700) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: mkdir <%s> (%s)", path.c_str(),
              strerror(errno));
    return false;
  }
  const dir_up_t pruned = EventDirs__Open(aRootFd, kPrunedName, O_NOFOLLOW);
  if (!pruned) {
    LOG_WRITE(LOG_ERROR, "fail: opendir <%s> (%s)", path.c_str(),
              strerror(errno));
    return false;
  }
  bool done =
      _T_take_out(aRootPath, aRootFd, dirfd(pruned.get()), aThrough, aCounts);
  // The renames last before a file of an event is removed: a power loss
  // never brings back a part of an event.
  if (fsync(aRootFd) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: fsync <%s> (%s)", aRootPath.c_str(),
              strerror(errno));
    done = false;
  }
  _T_remove_each(aRootPath, aRootFd, aCounts->events_);
  return _T_remove_pruned(aRootPath, aRootFd) && done;
}

// Forgets in *aState the failed events at or before aThrough.
void _T_forget_failed(ArchiveState* aState, int64_t aThrough) {
  auto* failed = aState->mutable_failures();
  failed->erase(
      std::remove_if(failed->begin(), failed->end(),
                     [aThrough](const orvim::archive::FailedEvent& aFailure) {
                       int64_t seconds = 0;
                       return EventDirs__Seconds(aFailure.dir(), &seconds) &&
                              seconds <= aThrough;
                     }),
      failed->end());
}

}  // namespace

bool Prune__Run(const std::string& aRootPath, int aRootFd, int64_t aThrough,
                ArchiveState* aState, prune_counts* aCounts) {
  *aCounts = prune_counts();
  bool done = _T_remove_pruned(aRootPath, aRootFd);
  if (done) {
    Coverage__Drop(aState->mutable_coverage(), aThrough);
    ArchiveState__Write(aRootPath, *aState);
    aCounts->rows_ = _T_catalog(aRootPath, aRootFd, aThrough);
    // The catalog's rows tell how many events go, when it has them all.
    Progress__Start(aCounts->rows_, "events taken out");
    done = _T_tree(aRootPath, aRootFd, aThrough, aCounts);
  }
  if (done) {
    aState->set_pruned_through(
        aState->has_pruned_through()
            ? std::max(aState->pruned_through(), aThrough)
            : aThrough);
    _T_forget_failed(aState, aThrough);
    ArchiveState__Write(aRootPath, *aState);
  }
  LOG_WRITE(done ? LOG_INFO : LOG_ERROR,
            "%s: prune <%s> (through:%lld, events:%llu, bytes:%llu, "
            "rows:%llu)",
            done ? "done" : "fail", aRootPath.c_str(),
            static_cast<long long>(aThrough),
            static_cast<unsigned long long>(aCounts->events_),
            static_cast<unsigned long long>(aCounts->bytes_),
            static_cast<unsigned long long>(aCounts->rows_));
  return done;
}

std::string Prune__Summary(const prune_counts& aCounts, int64_t aThrough) {
  using google::protobuf::util::TimeUtil;
  return "pruned: events:" + std::to_string(aCounts.events_) +
         " bytes:" + std::to_string(aCounts.bytes_) + " through:" +
         TimeUtil::ToString(TimeUtil::SecondsToTimestamp(aThrough)) + "\n";
}

}  // namespace Ostrel::Support::Orvim::Archive
