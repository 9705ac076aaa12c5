/*
 * Runs the report's queries on the catalog and copies what they give into plain structs, or hands
 * events to a callback one row at a time. The queries over events take the window as ?1 and ?2,
 * both ends included, compared with the seconds column. Event rows share one column list and pass
 * through _T_each, which checks the names in them before anyone sees them. Counts, days and
 * extents come straight from SQL without that check, so they may include rows that the callbacks
 * never get. The order that the SQL asks for is part of the result: the charts and the first and
 * last links rely on it.
 */
#include "archive/report/report_catalog.h"

#include <memory>

#include "archive/event_dirs.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The columns of an event row, in the order _T_event reads them.
const char kEventColumns[] =
    "SELECT completed_at, dir, coalesce(seconds, 0), coalesce(time, ''), lane, "
    "vrp, "
    "vehicle_class, axles, coalesce(layout, ''), gvw, speed, "
    "(SELECT coalesce(group_concat(value, ', '), '') FROM "
    "json_each(events.violations)), "
    "coalesce((SELECT file FROM images WHERE event = events.id "
    "ORDER BY type <> 0, position LIMIT 1), '') FROM events ";

// Reads by position, so a column added to or moved in kEventColumns has to be moved here as well.
report_event _T_event(const catalog_statement& aRow) {
  report_event event;
  event.completed_at_ = aRow.text(0);
  event.dir_ = aRow.text(1);
  event.seconds_ = aRow.integer(2);
  event.time_ = aRow.text(3);
  event.lane_ = aRow.text(4);
  event.plate_ = aRow.text(5);
  event.class_ = aRow.integer(6);
  event.axles_ = aRow.integer(7);
  event.layout_ = aRow.text(8);
  event.gvw_ = aRow.integer(9);
  event.speed_ = aRow.integer(10);
  // The station's violations are a JSON array that the query joins: ["a","b"] arrives as "a, b".
  // An empty array gives group_concat no rows and so null, which coalesce turns into empty text.
  event.violations_ = aRow.text(11);
  // In the subquery, type <> 0 is 0 for an image of type 0 and 1 for the others, so an image of
  // type 0 comes first whatever its position; among equals the lowest position wins.
  event.picture_ = aRow.text(12);
  return event;
}

// Calls aEach for each row of aRows whose dir can name a file of the
// report: an event directory's name. Another (a catalog written by hand,
// "../../x") is left out, logged; a picture whose name is no file's name
// in the event's directory is taken for none.
void _T_each(catalog_statement& aRows,
             const std::function<void(report_event&&)>& aEach) {
  // aEach runs while the statement is still being stepped, so a long window is never held in
  // memory as a whole.
  while (aRows.step()) {
    report_event event = _T_event(aRows);
    if (!EventDirs__IsName(event.dir_)) {
      LOG_WRITE(LOG_WARNING,
                "fail: event <%s> (not an event directory's name, left out)",
                event.dir_.c_str());
      continue;
    }
    // Only the picture is dropped here, the event is still given. A '/' or a dot name would lead
    // out of the event's own directory once it is joined to a path.
    if (event.picture_.find('/') != std::string::npos ||
        event.picture_ == "." || event.picture_ == "..") {
      LOG_WRITE(LOG_WARNING, "fail: picture <%s/%s> (not a file name)",
                event.dir_.c_str(), event.picture_.c_str());
      event.picture_.clear();
    }
    aEach(std::move(event));
  }
}

// The statement of the event rows that follow kEventColumns with aTail,
// the window bound as its first two parameters.
std::unique_ptr<catalog_statement> _T_event_rows(const catalog_db& aDb,
                                                 const char* aTail,
                                                 int64_t aFrom, int64_t aTo) {
  // aTail has to use ?1 and ?2 for the window. Any further parameter is left to the caller, who
  // binds it before the first step, as ReportCatalog__Violations does with ?3. A row without
  // seconds never comes back, since null is BETWEEN nothing.
  auto rows = std::make_unique<catalog_statement>(
      aDb, (std::string(kEventColumns) + aTail).c_str());
  rows->bind(1, aFrom);
  rows->bind(2, aTo);
  return rows;
}

// The events that the violations page lists, the window bound as ?1 and
// ?2, the weight above which an event is one too as ?3.
const char kViolationsWhere[] =
    "WHERE seconds BETWEEN ?1 AND ?2 AND (violations <> '[]' OR gvw > ?3)";

// Binds aMaxGvw as ?3 of aRows: null, which no weight is above, when there
// is none.
void _T_bind_max_gvw(catalog_statement& aRows,
                     std::optional<uint64_t> aMaxGvw) {
  if (aMaxGvw) {
    aRows.bind(3, static_cast<int64_t>(*aMaxGvw));
  } else {
    // With null the test "gvw > ?3" is null, and so is "false OR null": an event with violations
    // '[]' stays out, while one with a violation still matches through the first half of the
    // condition.
    aRows.bindNull(3);
  }
}

// The SQL expression that events are grouped by. It is fixed text picked by the enumerator,
// because an expression cannot be bound as a value. The integer division cuts a time down to the
// start of its hour or day: second 7325 gives 7325 / 3600 = 2, times 3600 = 7200.
const char* _T_key(figure_key aKey) {
  switch (aKey) {
    case figure_key::kHour:
      return "seconds / 3600 * 3600";
    case figure_key::kDay:
      return "seconds / 86400 * 86400";
    case figure_key::kClass:
      return "vehicle_class";
    case figure_key::kSpeed:
      return "speed";
    case figure_key::kGvw:
      break;
  }
  return "gvw";
}

}  // namespace

// The fingerprint joins count, sum of ids, greatest id and latest completion time. Ids 3, 4 and 5
// begin it with "3:12:5:"; without id 4 it begins with "2:8:5:". The sum tells apart two sets of
// the same size and greatest id. A day without events makes no row, so the list can have gaps.
std::vector<report_day> ReportCatalog__Days(const catalog_db& aDb,
                                            int64_t aFrom, int64_t aTo) {
  catalog_statement rows(aDb,
                         "SELECT seconds / 86400 * 86400 AS d, count(*), "
                         "count(*) || ':' || sum(id) || ':' || max(id) || ':' "
                         "|| max(completed_at) FROM events WHERE seconds "
                         "BETWEEN ?1 AND ?2 GROUP BY d ORDER BY d");
  rows.bind(1, aFrom);
  rows.bind(2, aTo);
  std::vector<report_day> days;
  while (rows.step()) {
    days.push_back({rows.integer(0), rows.integer(1), rows.text(2)});
  }
  return days;
}

std::vector<figure_count> ReportCatalog__Count(const catalog_db& aDb,
                                               figure_key aKey, bool aByLane,
                                               int64_t aFrom, int64_t aTo) {
  // Without lanes the constant '' stands in for the lane, so that the grouping by k and l yields
  // one row per key and the columns read below stay the same.
  const std::string lane = aByLane ? "lane" : "''";
  const std::string sql = std::string("SELECT ") + _T_key(aKey) + " AS k, " +
                          lane +
                          " AS l, count(*) FROM events WHERE seconds BETWEEN "
                          "?1 AND ?2 GROUP BY k, l ORDER BY k, l";
  // Only fixed pieces are joined into the text; the window is bound. The order by k has to stay:
  // the charts take the first row as the least key and the last as the greatest.
  catalog_statement rows(aDb, sql.c_str());
  rows.bind(1, aFrom);
  rows.bind(2, aTo);
  std::vector<figure_count> counts;
  while (rows.step()) {
    counts.push_back({rows.integer(0), rows.text(1), rows.integer(2)});
  }
  return counts;
}

void ReportCatalog__Events(const catalog_db& aDb, int64_t aFrom, int64_t aTo,
                           const std::function<void(report_event&&)>& aEach) {
  // Events of the same second are ordered by nanos and then by dir, so that the order does not
  // vary from run to run. ReportCatalog__EdgeDir repeats this order.
  const auto rows = _T_event_rows(
      aDb, "WHERE seconds BETWEEN ?1 AND ?2 ORDER BY seconds, nanos, dir",
      aFrom, aTo);
  _T_each(*rows, aEach);
}

std::string ReportCatalog__EdgeDir(const catalog_db& aDb, int64_t aFrom,
                                   int64_t aTo, bool aLast) {
  // The same order as in ReportCatalog__Events, or its exact reverse: all three columns are turned
  // round, so that among events of one second the last is also the one that ReportCatalog__Events
  // gives last.
  catalog_statement rows(
      aDb, aLast ? "SELECT dir FROM events WHERE seconds BETWEEN ?1 AND ?2 "
                   "ORDER BY seconds DESC, nanos DESC, dir DESC"
                 : "SELECT dir FROM events WHERE seconds BETWEEN ?1 AND ?2 "
                   "ORDER BY seconds, nanos, dir");
  rows.bind(1, aFrom);
  rows.bind(2, aTo);
  // The rows that ReportCatalog__Events leaves out are passed over here
  // too, without a word: it logs them.
  while (rows.step()) {
    // The query has no LIMIT 1 because its first row may be one that is left out; the loop goes on
    // to the first name that passes.
    if (EventDirs__IsName(rows.text(0))) return rows.text(0);
  }
  return "";
}

void ReportCatalog__Violations(
    const catalog_db& aDb, int64_t aFrom, int64_t aTo,
    std::optional<uint64_t> aMaxGvw,
    const std::function<void(report_event&&)>& aEach) {
  const auto rows =
      _T_event_rows(aDb,
                    (std::string(kViolationsWhere) +
                     " ORDER BY seconds DESC, nanos DESC, dir DESC")
                        .c_str(),
                    aFrom, aTo);
  // Has to come before _T_each, which takes the first step.
  _T_bind_max_gvw(*rows, aMaxGvw);
  _T_each(*rows, aEach);
}

int64_t ReportCatalog__ViolationCount(const catalog_db& aDb, int64_t aFrom,
                                      int64_t aTo,
                                      std::optional<uint64_t> aMaxGvw) {
  catalog_statement row(
      aDb,
      (std::string("SELECT count(*) FROM events ") + kViolationsWhere).c_str());
  row.bind(1, aFrom);
  row.bind(2, aTo);
  _T_bind_max_gvw(row, aMaxGvw);
  // A count without GROUP BY gives one row even when nothing matches, so the result of the step is
  // not looked at.
  row.step();
  return row.integer(0);
}

// An empty window gives 0 for all three, because min and max of no rows are null. Callers tell it
// by events_, since 0 is a possible second too.
report_extent ReportCatalog__Extent(const catalog_db& aDb, int64_t aFrom,
                                    int64_t aTo) {
  catalog_statement row(aDb,
                        "SELECT count(*), coalesce(min(seconds), 0), "
                        "coalesce(max(seconds), 0) FROM events WHERE seconds "
                        "BETWEEN ?1 AND ?2");
  row.bind(1, aFrom);
  row.bind(2, aTo);
  row.step();
  return {row.integer(0), row.integer(1), row.integer(2)};
}

report_station ReportCatalog__Station(const catalog_db& aDb) {
  report_station station;
  catalog_statement row(aDb,
                        "SELECT uuid, vendor, version, name, road, latitude, "
                        "longitude FROM station");
  // Without a station row the defaults go back, found_ still false.
  if (!row.step()) return station;
  station.found_ = true;
  station.uuid_ = row.text(0);
  station.vendor_ = row.text(1);
  station.version_ = row.text(2);
  station.name_ = row.text(3);
  station.road_ = row.text(4);
  station.latitude_ = row.real(5);
  station.longitude_ = row.real(6);
  // json_each gives one row per element of the lanes array, and its key is the element's index, so
  // the lanes keep the order of the array. A member that a lane lacks becomes empty text.
  catalog_statement lanes(
      aDb,
      "SELECT coalesce(json_extract(value, '$.index'), ''), "
      "coalesce(json_extract(value, '$.name'), ''), "
      "coalesce(json_extract(value, '$.description'), ''), "
      "coalesce(json_extract(value, '$.direction'), '') FROM station, "
      "json_each(station.lanes) ORDER BY key");
  while (lanes.step()) {
    station.lanes_.push_back(
        {lanes.text(0), lanes.text(1), lanes.text(2), lanes.text(3)});
  }
  return station;
}

}  // namespace Ostrel::Support::Orvim::Archive
