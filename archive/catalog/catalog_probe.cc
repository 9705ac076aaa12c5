#include "archive/catalog/catalog_probe.h"

#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// aName as an SQL identifier.
std::string _T_quote(const std::string& aName) {
  std::string quoted = "\"";
  for (const char c : aName) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// Runs aSql, with aParams bound from ?1 on, and appends the text of each
// column of each row to *aTexts when given; SQLite's result code.
int _T_rows(sqlite3* aDb, const std::string& aSql,
            const std::vector<std::string>& aParams,
            std::vector<std::string>* aTexts) {
  sqlite3_stmt* stmt = nullptr;
  int result = sqlite3_prepare_v2(aDb, aSql.c_str(), -1, &stmt, nullptr);
  for (size_t i = 0; result == SQLITE_OK && i < aParams.size(); ++i) {
    result = sqlite3_bind_text(stmt, static_cast<int>(i + 1),
                               aParams[i].c_str(), -1, SQLITE_TRANSIENT);
  }
  while (result == SQLITE_OK) {
    result = sqlite3_step(stmt);
    if (result == SQLITE_DONE) {
      result = SQLITE_OK;
      break;
    }
    if (result != SQLITE_ROW) break;
    result = SQLITE_OK;
    for (int i = 0; aTexts != nullptr && i < sqlite3_column_count(stmt); ++i) {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      aTexts->push_back(text == nullptr ? std::string()
                                        : reinterpret_cast<const char*>(text));
    }
  }
  sqlite3_finalize(stmt);
  return result;
}

// The SELECT that reads one end of the table aTable, or of its index
// aIndex when one is named, walking the key aKey ascending, or descending
// when aLast.
std::string _T_end(const std::string& aTable, const std::string& aIndex,
                   const std::vector<std::string>& aKey, bool aLast) {
  std::string order;
  for (const std::string& column : aKey) {
    if (!order.empty()) order += ", ";
    order += column + (aLast ? " DESC" : "");
  }
  return "SELECT " + aKey.front() + " FROM " + _T_quote(aTable) +
         (aIndex.empty() ? "" : " INDEXED BY " + _T_quote(aIndex)) +
         " ORDER BY " + order + " LIMIT 1";
}

}  // namespace

int CatalogProbe__Ends(sqlite3* aDb) {
  // Each tree as three texts: its kind, its table and its name.
  std::vector<std::string> trees;
  int result = _T_rows(aDb,
                       "SELECT type, tbl_name, name FROM sqlite_schema WHERE "
                       "rootpage > 0 AND type IN ('table', 'index') ORDER BY "
                       "rootpage",
                       {}, &trees);
  for (size_t i = 0; result == SQLITE_OK && i + 2 < trees.size(); i += 3) {
    const bool index = trees[i] == "index";
    const std::string& table = trees[i + 1];
    const std::string& name = trees[i + 2];
    // A table is walked by its primary key, or by its rowid when it has
    // none; an index by its first column, unless that is an expression.
    std::vector<std::string> key;
    result = _T_rows(aDb,
                     index ? "SELECT name FROM pragma_index_info(?1) WHERE "
                             "seqno = 0 AND name IS NOT NULL"
                           : "SELECT name FROM pragma_table_info(?1) WHERE "
                             "pk > 0 ORDER BY pk",
                     {name}, &key);
    if (result != SQLITE_OK || (key.empty() && index)) continue;
    if (key.empty()) key.push_back("rowid");
    for (std::string& column : key) {
      if (column != "rowid") column = _T_quote(column);
    }
    for (const bool last : {false, true}) {
      if (result == SQLITE_OK) {
        result = _T_rows(aDb, _T_end(table, index ? name : "", key, last), {},
                         nullptr);
      }
    }
  }
  return result;
}

}  // namespace Ostrel::Support::Orvim::Archive
