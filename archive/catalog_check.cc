/*
 * Compares catalog and tree as a merge of two sorted lists: a cursor over the rows, and calls that
 * name the tree's directories in the same order. pass() and event() move the cursor forward and
 * finish() drains it; it never goes back, so the order of calls matters. After the first failure
 * broken_ stops all further comparison.
 */
#include "archive/catalog_check.h"

#include <sys/stat.h>

#include <map>

#include "core/errors.h"

namespace Ostrel::Support::Orvim::Archive {

catalog_check::catalog_check(const std::string& aRoot, put_t aPut,
                             absent_t aAbsent)
    : put_(std::move(aPut)), absent_(std::move(aAbsent)) {
  const std::string path = aRoot + "/" + kCatalogName;
  struct stat st;
  // Without a catalog on_row_ and broken_ stay false, so it counts as empty. lstat sees a link
  // itself, so even a dangling one reaches open().
  if (lstat(path.c_str(), &st) != 0) return;
  if (!db_.open(path, catalog_db::access::read)) {
    found("unreadable", kCatalogName);
    broken_ = true;
    return;
  }
  // A check of the whole archive checks every page of the catalog too.
  if (!guarded([&] {
        // Thrown so that guarded() reports a damaged catalog just as it does a failing statement.
        if (!db_.check()) throw internal_error();
      })) {
    return;
  }
  guarded([&] {
    // One read transaction, so that the rows are those of one moment.
    db_.exec("BEGIN");
    rows_ = std::make_unique<catalog_statement>(
        db_, "SELECT id, dir FROM events ORDER BY dir");
    images_ = std::make_unique<catalog_statement>(
        db_, "SELECT file, sha256 FROM images WHERE event = ?1");
    on_row_ = rows_->step();
  });
}

catalog_check::~catalog_check() = default;

void catalog_check::pass(const std::string& aDir) {
  guarded([&] { seek(aDir); });
}

void catalog_check::event(const std::string& aDir, const tree_event& aEvent) {
  bool row = false;
  if (broken_ || !guarded([&] { row = seek(aDir); })) return;
  if (!row) {
    if (aEvent.complete_ && aEvent.record_) found("catalog-missing", aDir);
    return;
  }
  if (!aEvent.complete_) {
    found("catalog-extra", aDir);
  } else {
    guarded([&] { compare(aDir, aEvent); });
  }
  // The row of aDir is used up; left under the cursor, the next seek() would report it as absent.
  guarded([&] { on_row_ = rows_->step(); });
}

unsigned long long catalog_check::finish() {
  if (!broken_) {
    guarded([&] {
      while (on_row_) {
        absent_(rows_->text(1));
        on_row_ = rows_->step();
      }
    });
  }
  return findings_;
}

bool catalog_check::seek(const std::string& aDir) {
  while (on_row_) {
    const std::string dir = rows_->text(1);
    if (dir == aDir) return true;
    // The row stays for a later call: with rows a and c, seeking b reports a as absent and stops
    // on c.
    if (dir > aDir) return false;
    absent_(dir);
    on_row_ = rows_->step();
  }
  return false;
}

void catalog_check::compare(const std::string& aDir, const tree_event& aEvent) {
  // A manifest that cannot be parsed is reported as malformed already.
  if (aEvent.entries_.empty()) return;
  std::map<std::string, const std::string*> listed;
  for (const manifest_entry& entry : aEvent.entries_) {
    listed[entry.name_] = &entry.digest_;
  }
  // Takes the id from the row under the cursor, so seek() must have stopped on aDir.
  images_->bind(1, rows_->integer(0));
  while (images_->step()) {
    const std::string file = images_->text(0);
    const auto entry = listed.find(file);
    if (entry == listed.end() || *entry->second != images_->text(1)) {
      found("catalog-mismatch", aDir + "/" + file);
    }
  }
  // SQLite refuses to bind to a statement that was stepped and not reset, so the next event needs
  // this.
  images_->reset();
}

void catalog_check::found(const char* aKind, const std::string& aPath) {
  ++findings_;
  put_(aKind, aPath);
}

bool catalog_check::guarded(const std::function<void()>& aStep) {
  if (broken_) return false;
  try {
    aStep();
    return true;
  } catch (const internal_error&) {
    // Logged where it was thrown.
    found("unreadable", kCatalogName);
    broken_ = true;
    return false;
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
