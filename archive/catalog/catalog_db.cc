#include "archive/catalog/catalog_db.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/catalog/catalog_probe.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

const char kCatalogName[] = "catalog.sqlite";
const int kCatalogVersion = 1;

namespace {

// Runs aSql; false with SQLite's message in the log's reason when it fails.
bool _T_exec(sqlite3* aDb, const char* aSql) {
  return sqlite3_exec(aDb, aSql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The value of the one-row, one-column query aSql in *aValue.
bool _T_query_int(sqlite3* aDb, const char* aSql, int64_t* aValue) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(aDb, aSql, -1, &stmt, nullptr) != SQLITE_OK) {
    return false;
  }
  const bool done = sqlite3_step(stmt) == SQLITE_ROW;
  if (done) *aValue = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return done;
}

// True when aResult, a result code, says that the file is not a database or
// is damaged.
bool _T_damage(int aResult) {
  const int primary = aResult & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

std::string CatalogDb__OpenPath(const std::string& aPath) {
  const size_t slash = aPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : aPath.substr(0, slash);
  char* real = realpath(dir.c_str(), nullptr);
  if (real == nullptr) return aPath;
  const std::string path = std::string(real) + "/" + aPath.substr(slash + 1);
  free(real);
  return path;
}

catalog_db::~catalog_db() { sqlite3_close_v2(db_); }

bool catalog_db::open(const std::string& aPath, access aAccess) {
  path_ = aPath;
  struct stat st;
  if (aAccess == access::read && lstat(aPath.c_str(), &st) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (%s)", aPath.c_str(),
              strerror(errno));
    return false;
  }
  // A reader opens the file for writing too where it may, so that the last
  // connection to close, reader or not, folds the WAL back into the
  // database and removes it; "query_only" keeps it a reader.
  // A link at the catalog's name is refused, as one at the state's: the
  // catalog is the root's own file, and a link would have the program
  // write wherever it points.
  const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READWRITE |
                    SQLITE_OPEN_NOFOLLOW |
                    (aAccess == access::read ? 0 : SQLITE_OPEN_CREATE);
  const int opened =
      sqlite3_open_v2(CatalogDb__OpenPath(aPath).c_str(), &db_, flags, nullptr);
  if (opened != SQLITE_OK) {
    const bool link = db_ != nullptr &&
                      sqlite3_extended_errcode(db_) == SQLITE_CANTOPEN_SYMLINK;
    LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (%s)", aPath.c_str(),
              link             ? "a symbolic link, refused"
              : db_ == nullptr ? "out of memory"
                               : sqlite3_errmsg(db_));
    return false;
  }
  sqlite3_busy_timeout(db_, kCatalogWaitMillis);
  sqlite3_extended_result_codes(db_, 1);
  return prepare(aAccess);
}

bool catalog_db::prepare(access aAccess) {
  int64_t version = 0;
  int64_t tables = 0;
  if (!_T_query_int(db_, "PRAGMA user_version", &version) ||
      !_T_query_int(db_, "SELECT count(*) FROM sqlite_schema", &tables)) {
    return refuse(sqlite3_errcode(db_));
  }
  if (aAccess == access::fresh && tables != 0) {
    LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (not empty)", path_.c_str());
    return false;
  }
  if (version > kCatalogVersion) {
    newer_ = true;
    LOG_WRITE(LOG_ERROR,
              "fail: catalog <%s> (schema version %lld is newer than %d)",
              path_.c_str(), static_cast<long long>(version), kCatalogVersion);
    return false;
  }
  if (version == 0 && tables != 0) {
    LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (not a catalog)", path_.c_str());
    return false;
  }
  // A damaged page at the root or an end of a tree is found here, before
  // anything is read or written past it.
  const int probed = CatalogProbe__Ends(db_);
  if (probed != SQLITE_OK) return refuse(probed);
  if (aAccess == access::read) {
    if (version == 0) {
      LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (empty)", path_.c_str());
      return false;
    }
    return _T_exec(db_, "PRAGMA query_only=1");
  }
  // FULL, whatever SQLite's build chose: a commit is on stable storage
  // when it returns, which a sync relies on before it covers a window.
  if (!_T_exec(db_, "PRAGMA journal_mode=WAL") ||
      !_T_exec(db_, "PRAGMA synchronous=FULL") ||
      !_T_exec(db_, "PRAGMA foreign_keys=ON")) {
    LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (%s)", path_.c_str(),
              sqlite3_errmsg(db_));
    return false;
  }
  if (version == kCatalogVersion) return true;
  // Created under a write lock, so that two writers never both create it;
  // the one that waited finds it made.
  const std::string create =
      std::string("BEGIN IMMEDIATE;") + kCatalogSchema +
      "PRAGMA user_version=" + std::to_string(kCatalogVersion) + ";COMMIT;";
  if (!_T_query_int(db_, "PRAGMA user_version", &version) ||
      (version == 0 && !_T_exec(db_, create.c_str()))) {
    LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (%s)", path_.c_str(),
              sqlite3_errmsg(db_));
    _T_exec(db_, "ROLLBACK");
    return false;
  }
  return true;
}

bool catalog_db::refuse(int aResult) {
  LOG_WRITE(LOG_ERROR, "fail: catalog <%s> (%s)", path_.c_str(),
            sqlite3_errmsg(db_));
  if (!_T_damage(aResult)) return false;
  damaged_ = true;
  problem_ = sqlite3_errmsg(db_);
  return false;
}

bool catalog_db::check() {
  sqlite3_stmt* stmt = nullptr;
  int result =
      sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr);
  std::string first;
  if (result == SQLITE_OK) {
    result = sqlite3_step(stmt);
    const unsigned char* text =
        result == SQLITE_ROW ? sqlite3_column_text(stmt, 0) : nullptr;
    first = text != nullptr ? reinterpret_cast<const char*>(text)
                            : sqlite3_errmsg(db_);
  }
  sqlite3_finalize(stmt);
  if (result == SQLITE_ROW && first == "ok") return true;
  if (result == SQLITE_ROW || _T_damage(result)) {
    damaged_ = true;
    problem_ = first;
    LOG_WRITE(LOG_ERROR, "fail: quick_check <%s> (%s)", path_.c_str(),
              problem_.c_str());
    return false;
  }
  raise("quick_check");
}

void catalog_db::exec(const char* aSql) const {
  if (!_T_exec(db_, aSql)) raise("sqlite");
}

void catalog_db::raise(const char* aWhat) const {
  LOG_WRITE(LOG_ERROR, "fail: %s <%s> (%s)", aWhat, path_.c_str(),
            sqlite3_errmsg(db_));
  if (_T_damage(sqlite3_errcode(db_))) {
    damaged_ = true;
    problem_ = sqlite3_errmsg(db_);
  }
  throw internal_error();
}

catalog_statement::catalog_statement(const catalog_db& aDb, const char* aSql)
    : db_(aDb) {
  if (sqlite3_prepare_v2(aDb.handle(), aSql, -1, &stmt_, nullptr) !=
      SQLITE_OK) {
    db_.raise("sqlite");
  }
}

catalog_statement::~catalog_statement() { sqlite3_finalize(stmt_); }

void catalog_statement::bind(int aIndex, int64_t aValue) {
  sqlite3_bind_int64(stmt_, aIndex, aValue);
}

void catalog_statement::bind(int aIndex, double aValue) {
  sqlite3_bind_double(stmt_, aIndex, aValue);
}

void catalog_statement::bind(int aIndex, const std::string& aValue) {
  sqlite3_bind_text64(stmt_, aIndex, aValue.data(), aValue.size(),
                      SQLITE_TRANSIENT, SQLITE_UTF8);
}

void catalog_statement::bindNull(int aIndex) {
  sqlite3_bind_null(stmt_, aIndex);
}

bool catalog_statement::step() {
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      db_.raise("sqlite");
  }
}

void catalog_statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool catalog_statement::isNull(int aColumn) const {
  return sqlite3_column_type(stmt_, aColumn) == SQLITE_NULL;
}

int64_t catalog_statement::integer(int aColumn) const {
  return sqlite3_column_int64(stmt_, aColumn);
}

double catalog_statement::real(int aColumn) const {
  return sqlite3_column_double(stmt_, aColumn);
}

std::string catalog_statement::text(int aColumn) const {
  const unsigned char* data = sqlite3_column_text(stmt_, aColumn);
  return data == nullptr
             ? std::string()
             : std::string(
                   reinterpret_cast<const char*>(data),
                   static_cast<size_t>(sqlite3_column_bytes(stmt_, aColumn)));
}

}  // namespace Ostrel::Support::Orvim::Archive
