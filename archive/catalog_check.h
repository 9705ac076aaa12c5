// Where the catalog and the tree disagree, found by walking both in the
// byte-wise order of the event directories' names, one row at a time, so
// that memory does not grow with the archive.
#ifndef ORVIM_ARCHIVE_CATALOG_CHECK_H_
#define ORVIM_ARCHIVE_CATALOG_CHECK_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/manifest.h"

namespace Ostrel::Support::Orvim::Archive {

// What the tree holds of one event directory.
struct tree_event {
  bool complete_ = false;                // it has a manifest
  bool record_ = false;                  // a record is listed in its manifest
  std::vector<manifest_entry> entries_;  // the manifest's lines, if parsed
};

class catalog_check {
 public:
  // Receives each finding: its kind and the path under the root.
  using put_t = std::function<void(const char* aKind, const std::string&)>;
  // Receives each row whose event directory the tree lacks.
  using absent_t = std::function<void(const std::string& aDir)>;

  // Checks the catalog of the root aRoot, handing findings to aPut:
  //   "catalog-extra <dir>"         a row for an event directory that is
  //                                 not complete
  //   "catalog-missing <dir>"       a complete event with a record and no row
  //   "catalog-mismatch <dir>/<f>"  a picture whose digest in the catalog
  //                                 differs from the manifest's
  //   "unreadable catalog.sqlite"   a catalog that cannot be read, or that
  //                                 PRAGMA quick_check finds damaged, or a
  //                                 symbolic link (logged)
  // and the rows of events that have no directory at all to aAbsent. A root
  // without a catalog has an empty one.
  catalog_check(const std::string& aRoot, put_t aPut, absent_t aAbsent);
  ~catalog_check();
  catalog_check(const catalog_check&) = delete;
  catalog_check& operator=(const catalog_check&) = delete;

  // Reports the rows of the directories before aDir, byte-wise, that no
  // earlier call named: the tree has no directory for them. Called before
  // the findings of aDir's files, so that the findings come in order.
  void pass(const std::string& aDir);

  // Checks the event directory aDir, which the tree holds as aEvent; each
  // call names a directory after the one before, byte-wise.
  void event(const std::string& aDir, const tree_event& aEvent);

  // Reports the rows after the last directory and returns the number of
  // findings handed to aPut.
  unsigned long long finish();

 private:
  // Moves the cursor to the first row whose directory is not before aDir,
  // reporting the rows passed as absent; true when it stands on aDir.
  bool seek(const std::string& aDir);
  void compare(const std::string& aDir, const tree_event& aEvent);
  void found(const char* aKind, const std::string& aPath);
  // Runs aStep, reporting the catalog as unreadable when it throws.
  bool guarded(const std::function<void()>& aStep);

  put_t put_;
  absent_t absent_;
  catalog_db db_;
  std::unique_ptr<catalog_statement> rows_;
  std::unique_ptr<catalog_statement> images_;
  bool on_row_ = false;  // rows_ stands on a row
  bool broken_ = false;  // the catalog could not be read
  unsigned long long findings_ = 0;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CHECK_H_
