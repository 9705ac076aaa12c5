/*
 * Makes the archive's time zone callable from a catalog's SQL by registering three callbacks with
 * SQLite. Each goes through _T_call, which answers NULL for NULL and otherwise hands the seconds
 * to a function of archive/zone; the two that give text return it through _T_text. SQLite keeps
 * such functions per connection, so every connection whose SQL uses these names needs the
 * registration first.
 */
#include "archive/catalog/catalog_zone.h"

#include <sqlite3.h>

#include <string>

#include "archive/zone/zone.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Sets aContext's result to the text aText, or NULL when it is empty.
void _T_text(sqlite3_context* aContext, const std::string& aText) {
  if (aText.empty()) {
    sqlite3_result_null(aContext);
  } else {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the string is a temporary of the
    // callback and is gone when it returns.
    sqlite3_result_text(aContext, aText.data(), static_cast<int>(aText.size()),
                        SQLITE_TRANSIENT);
  }
}

// Runs aWork over the one argument of a call, unless it is NULL.
template <typename work_t>
void _T_call(sqlite3_context* aContext, sqlite3_value** aArgs, work_t aWork) {
  // sqlite3_value_int64 reads NULL as 0, so without this test an event without a time would be
  // dated to 1970.
  if (sqlite3_value_type(aArgs[0]) == SQLITE_NULL) {
    sqlite3_result_null(aContext);
  } else {
    aWork(static_cast<int64_t>(sqlite3_value_int64(aArgs[0])));
  }
}

void _T_date(sqlite3_context* aContext, int, sqlite3_value** aArgs) {
  _T_call(aContext, aArgs, [aContext](int64_t aSeconds) {
    _T_text(aContext, Zone__Date(aSeconds));
  });
}

void _T_hour(sqlite3_context* aContext, int, sqlite3_value** aArgs) {
  _T_call(aContext, aArgs, [aContext](int64_t aSeconds) {
    sqlite3_result_int64(aContext, Zone__HourStart(aSeconds));
  });
}

void _T_time(sqlite3_context* aContext, int, sqlite3_value** aArgs) {
  _T_call(aContext, aArgs, [aContext](int64_t aSeconds) {
    _T_text(aContext, Zone__Time(aSeconds));
  });
}

}  // namespace

bool CatalogZone__Register(const catalog_db& aDb) {
  using function_t = void (*)(sqlite3_context*, int, sqlite3_value**);
  static const struct {
    const char* name_;
    function_t function_;
  } kFunctions[] = {
      {"zone_date", _T_date}, {"zone_hour", _T_hour}, {"zone_time", _T_time}};
  // The argument count 1 makes SQLite refuse calls with any other number, which is why the
  // callbacks read aArgs[0] unchecked.
  for (const auto& function : kFunctions) {
    // Deterministic: the zone does not change while the program runs.
    if (sqlite3_create_function_v2(aDb.handle(), function.name_, 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   function.function_, nullptr, nullptr,
                                   nullptr) != SQLITE_OK) {
      LOG_WRITE(LOG_ERROR, "fail: sqlite3_create_function_v2 <%s> (%s)",
                function.name_, sqlite3_errmsg(aDb.handle()));
      return false;
    }
  }
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
