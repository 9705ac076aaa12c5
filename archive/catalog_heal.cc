#include "archive/catalog_heal.h"

#include "archive/catalog/catalog_db.h"
#include "archive/catalog_rebuild.h"
#include "archive/state/archive_state.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// What a look at the catalog found.
enum class verdict {
  sound,    // it may be written into
  damaged,  // it must be rebuilt
  refused,  // it cannot be used, and is left as it is
};

// aText, as SQLite's answers give it over several lines, in one line: its
// lines joined by "; ", without the line that only names the database.
std::string _T_one_line(const std::string& aText) {
  std::string line;
  size_t start = 0;
  while (start <= aText.size()) {
    size_t end = aText.find('\n', start);
    if (end == std::string::npos) end = aText.size();
    const std::string part = aText.substr(start, end - start);
    if (!part.empty() && part.rfind("*** in database ", 0) != 0) {
      if (!line.empty()) line += "; ";
      line += part;
    }
    start = end + 1;
  }
  return line;
}

// Looks at the catalog of aRoot as CatalogHeal__Open says, with why it is
// damaged in *aReason. Its connection is closed when it returns, before
// any rebuild: SQLite, closing it later, would write into the file kept
// aside.
verdict _T_examine(const std::string& aRoot, int64_t aNow,
                   orvim::archive::ArchiveState* aState, std::string* aReason) {
  catalog_db db;
  if (!db.open(aRoot + "/" + kCatalogName, catalog_db::access::write)) {
    *aReason = _T_one_line(db.problem());
    return db.damaged() ? verdict::damaged : verdict::refused;
  }
  const int64_t checked = aState->catalog_checked();
  if (checked <= aNow && aNow - checked < kCatalogCheckSeconds) {
    return verdict::sound;
  }
  try {
    if (!db.check()) {
      *aReason = _T_one_line(db.problem());
      return verdict::damaged;
    }
  } catch (const internal_error&) {
    // Logged: the check could not run, as when another program holds the
    // catalog beyond the wait.
    return verdict::refused;
  }
  LOG_WRITE(LOG_INFO, "done: quick_check <%s> (ok)", db.path().c_str());
  aState->set_catalog_checked(aNow);
  return verdict::sound;
}

}  // namespace

bool CatalogHeal__Open(const std::string& aRoot, int aRootFd, int64_t aNow,
                       orvim::archive::ArchiveState* aState, FILE* aOut,
                       catalog_feed* aFeed) {
  std::string reason;
  switch (_T_examine(aRoot, aNow, aState, &reason)) {
    case verdict::sound:
      break;
    case verdict::refused:
      return false;
    case verdict::damaged:
      if (!CatalogRebuild__Replace(aRoot, aRootFd, *aState, reason, aNow,
                                   aOut)) {
        return false;
      }
      aState->set_catalog_checked(aNow);
      break;
  }
  return aFeed->open(aRoot, aRootFd);
}

void CatalogHeal__AfterRun(const std::string& aRoot, int aRootFd,
                           catalog_feed& aFeed) {
  if (!aFeed.damaged()) return;
  orvim::archive::ArchiveState state;
  bool found = false;
  if (!ArchiveState__Read(aRootFd, aRoot, &state, &found)) return;
  state.set_catalog_checked(0);
  try {
    ArchiveState__Write(aRoot, state);
  } catch (const generic_error&) {
    // Logged where it was thrown.
    return;
  }
  LOG_WRITE(LOG_WARNING, "fail: catalog <%s/%s> (damaged; checked whole next)",
            aRoot.c_str(), kCatalogName);
}

}  // namespace Ostrel::Support::Orvim::Archive
