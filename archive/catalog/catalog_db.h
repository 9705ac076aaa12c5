// The catalog's database: "catalog.sqlite" at an archive root, opened
// through SQLite in WAL mode with the schema of schema.sql, and its
// statements, every value bound as a parameter.
//
// One object per thread: a catalog_db and its statements are used by one
// thread at a time. Several processes may open one catalog at once; SQLite
// serialises writers, and readers never wait for them.
#ifndef ORVIM_ARCHIVE_CATALOG_CATALOG_DB_H_
#define ORVIM_ARCHIVE_CATALOG_CATALOG_DB_H_

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The catalog's file name at the root.
extern const char kCatalogName[];

// The schema's version, kept in PRAGMA user_version.
extern const int kCatalogVersion;

// The text of schema.sql.
extern const char kCatalogSchema[];

// The path by which SQLite opens the catalog file aPath: its directory
// with every link resolved, so that SQLite's refusal of links (which the
// catalog's opening asks for) refuses only a link at the file itself. A
// root is often reached through a link, such as a service manager's state
// directory.
std::string CatalogDb__OpenPath(const std::string& aPath);

// How long a statement waits for a lock that another process holds before
// it fails.
constexpr int kCatalogWaitMillis = 5000;

class catalog_db {
 public:
  enum class access {
    read,   // an existing catalog, read only
    write,  // created with the schema when missing
    fresh,  // a new, empty file: the schema is created; refused when the
            // file holds anything
  };

  catalog_db() = default;
  ~catalog_db();
  catalog_db(const catalog_db&) = delete;
  catalog_db& operator=(const catalog_db&) = delete;

  // Opens the catalog file aPath. Returns false after logging "fail:
  // catalog <path> (reason)" at level 1 when it is missing (read), is a
  // symbolic link ("a symbolic link, refused"), is not a database or is
  // damaged, stays locked beyond kCatalogWaitMillis, is not a catalog, or
  // has a newer schema than this program's. Damage is looked for cheaply:
  // SQLite's own codes on the first reads, and both ends of every tree
  // (catalog_probe.h). Never changes a catalog that it refuses.
  bool open(const std::string& aPath, access aAccess);

  // Checks the whole open catalog with PRAGMA quick_check, which reads
  // every page. True when it is sound; false when it is damaged (then
  // damaged() is true, and problem() the first problem SQLite names),
  // logged "fail: quick_check <path> (problem)". Throws internal_error
  // (logged) when the check itself cannot run, as when the catalog stays
  // locked.
  bool check();

  // Runs aSql, statements without parameters or results. Throws
  // internal_error after logging when it fails.
  void exec(const char* aSql) const;

  // Logs "fail: <aWhat> <path> (SQLite's message)" at level 1 and throws
  // internal_error; a statement that failed because the file is damaged
  // leaves the catalog damaged().
  [[noreturn]] void raise(const char* aWhat) const;

  // True when the last open refused a catalog of a newer schema.
  bool newer() const { return newer_; }
  // True when the last open, a check, or a statement since found a file
  // that is not a database or is damaged.
  bool damaged() const { return damaged_; }
  // What SQLite said of the damage, when damaged().
  const std::string& problem() const { return problem_; }

  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }

 private:
  // Creates the schema when the database is empty, then checks its
  // version; false (logged) when it is not one this program can use.
  bool prepare(access aAccess);
  // Logs SQLite's message for the failed read whose result code is
  // aResult, and keeps it as the damage found when aResult says that the
  // file is not a database or is damaged. Returns false.
  bool refuse(int aResult);

  sqlite3* db_ = nullptr;
  std::string path_;
  bool newer_ = false;
  // Found by statements too, which a const catalog_db runs.
  mutable bool damaged_ = false;
  mutable std::string problem_;
};

// One prepared statement of a catalog_db. Columns and parameters count from
// 0 and 1, as in SQLite.
class catalog_statement {
 public:
  // Prepares aSql. Throws internal_error (logged) when it cannot.
  catalog_statement(const catalog_db& aDb, const char* aSql);
  ~catalog_statement();
  catalog_statement(const catalog_statement&) = delete;
  catalog_statement& operator=(const catalog_statement&) = delete;

  void bind(int aIndex, int64_t aValue);
  void bind(int aIndex, double aValue);
  void bind(int aIndex, const std::string& aValue);
  void bindNull(int aIndex);

  // Runs the statement one step: true when it gives a row, false when it
  // is done. Throws internal_error (logged) when it fails.
  bool step();
  // Makes the statement ready to run again, with no parameter bound.
  void reset();

  bool isNull(int aColumn) const;
  int64_t integer(int aColumn) const;
  double real(int aColumn) const;
  std::string text(int aColumn) const;
  sqlite3_stmt* handle() const { return stmt_; }

 private:
  const catalog_db& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CATALOG_DB_H_
